// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report of a command-line run for other programs: one JSON line per document, written as
// soon as the document is done, so a run that is killed leaves a whole line for every
// document it finished.

#include <chrono>
#include <string>
#include <vector>

#include "convert/ConvertRun.h"
#include "platform/Console.h"
#include "support/Context.h"

namespace rastelle {

class RunReport {
 public:
  // "-" writes to the standard output; a file is emptied now, and raises when it cannot be.
  RunReport(Context& ctx, Console& console, std::string target);

  void started(const std::string& pdf);
  void written(const std::string& file);
  void failed(const std::string& text);
  // Writes the document's line. A document that wrote nothing and was not skipped failed.
  void finished(const std::string& pdf, ConvertRun::Outcome outcome);

 private:
  void Write(const std::string& line);

  Context& ctx_;
  Console& console_;
  std::string target_;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::string> files_;
  std::string error_;
};

}  // namespace rastelle
