// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A failure as the program reports it: the runtime's error number, its text and
// where it came from. Every layer throws these; the guards turn them into reports.

#include <exception>
#include <string>

namespace rastelle {

struct Failure : std::exception {
  long number = 0;
  std::string description;
  std::string source;

  Failure(long num, std::string desc, std::string src = "Rastelle")
      : number(num), description(std::move(desc)), source(std::move(src)) {}
  const char* what() const noexcept override { return description.c_str(); }
};

}  // namespace rastelle
