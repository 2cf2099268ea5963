// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The passwords that opened documents during this program's life, so that a look before
// converting (the preview, its estimate) opens them too. In memory only: never stored, never
// shown, gone when the program ends.

#include <map>
#include <string>

namespace rastelle {

class DocumentPasswords {
 public:
  void remember(const std::string& pdf, const std::string& password) {
    if (!password.empty()) byDocument_[pdf] = password;
  }
  // The password `pdf` last opened with in a run; empty when the run had none or it was never
  // opened. (A document that needs no password opens with any: it may have one here too.)
  std::string of(const std::string& pdf) const {
    const auto known = byDocument_.find(pdf);
    return known == byDocument_.end() ? std::string() : known->second;
  }

 private:
  std::map<std::string, std::string> byDocument_;
};

}  // namespace rastelle
