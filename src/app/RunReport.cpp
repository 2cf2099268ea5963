// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunReport.h"

#include "output/JsonLines.h"
#include "platform/Files.h"

namespace rastelle {

RunReport::RunReport(Context& ctx, Console& console, std::string target)
    : ctx_(ctx), console_(console), target_(std::move(target)) {
  if (target_ != "-") ctx_.sys.files.writeFile(target_, "");
}

void RunReport::started(const std::string&) {
  start_ = std::chrono::steady_clock::now();
  files_.clear();
  error_.clear();
}

void RunReport::written(const std::string& file) { files_.push_back(file); }

void RunReport::failed(const std::string& text) {
  if (error_.empty()) error_ = text;  // the first failure is the one that explains the others
}

void RunReport::finished(const std::string& pdf, ConvertRun::Outcome outcome) {
  static const char* const kStatus[] = {"converted", "skipped", "stopped"};
  std::string status = kStatus[static_cast<int>(outcome)];
  if (outcome == ConvertRun::Outcome::Converted && (!error_.empty() || files_.empty())) status = "failed";
  if (status == "failed" && error_.empty()) error_ = "no page was written";
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
  JsonLine line;
  line.add("input", pdf).add("status", status).add("pages", files_).add("error", error_).add("seconds", seconds.count());
  Write(line.text());
}

void RunReport::Write(const std::string& line) {
  if (target_ == "-") return console_.output(line);
  try {
    ctx_.sys.files.appendFile(target_, line);
  } catch (const Failure& f) {
    console_.line("rastelle-studio: the report " + target_ + " cannot be written: " + f.description, true);
  }
}

}  // namespace rastelle
