// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/RunReport.h"

#include <cstdio>

#include "app/StandardInput.h"
#include "base/Conversions.h"
#include "base/Failure.h"
#include "output/JsonLines.h"
#include "platform/Files.h"

namespace rastelle {

namespace {

// Tally writes this mark and IsTally and addTally look for it. A report line starts with "{", so
// no report line passes as a tally.
constexpr std::string_view kTally = "= ";
// How each line of a report starts: the document's field comes first.
constexpr std::string_view kLineStart = "{\"input\":";
// Enough of a report to tell it from other files, whatever its length.
constexpr std::size_t kLooked = 64 * 1024;

}  // namespace

// An empty start holds no line and is true, so a missing or empty file can take a report. An empty
// line between others fails, because "" does not start with kLineStart.
bool HoldsReportLines(std::string_view start, bool whole) {
  while (!start.empty()) {
    const std::size_t end = start.find('\n');
    const std::string_view line = start.substr(0, end);
    // The last line looked at may go on past the bytes read.
    const bool cut = end == std::string_view::npos && !whole;
    // A complete line must begin with the whole kLineStart. A cut last line only has to agree with
    // it as far as it goes: with the read ending after {"inp, that line passes.
    if (cut ? !kLineStart.starts_with(line.substr(0, kLineStart.size())) : !line.starts_with(kLineStart)) return false;
    start.remove_prefix(end == std::string_view::npos ? start.size() : end + 1);
  }
  return true;
}

std::string ReportRefusal(Files& files, const std::string& target, const std::vector<std::string>& documents) {
  // "-" is the standard output, so there is no file to check.
  if (target == "-") return {};
  switch (files.kind(target)) {
    // A missing file is fine, since the constructor makes it.
    case FileKind::Missing:
      return {};
    case FileKind::Folder:
      return "is a folder";
    case FileKind::Other:
      return "is not a regular file (- writes the report to the standard output)";
    case FileKind::Regular:
      break;
  }
  // Comparing identities catches the same file reached by another path. When the target has no
  // identity, this check is skipped.
  if (const std::optional<FileIdentity> report = files.identity(target))
    for (const std::string& pdf : documents)
      if (files.identity(pdf) == report) return "is the file to convert " + pdf;
  std::string start;
  try {
    start = files.readStart(target, kLooked);
  } catch (const Failure& f) {
    return "cannot be read: " + f.description;
  }
  // The start counts as whole only when fewer than kLooked bytes came back, so a file of exactly
  // 64 KiB is read as cut.
  if (!HoldsReportLines(start, start.size() < kLooked))
    return "holds something other than report lines, and a report is added to the end of its file: give a new "
           "file or an earlier report";
  return {};
}

// The status picks its counter through a member pointer. A status not in the table, such as
// "replaced", counts no document but still adds its pages and bytes.
void RunTotals::add(std::string_view status, std::uint64_t pageCount, std::uint64_t byteCount) {
  struct Counter {
    std::string_view status;
    int RunTotals::*count;
  };
  static constexpr Counter kCounters[] = {{"converted", &RunTotals::converted},
                                          {"failed", &RunTotals::failed},
                                          {"skipped", &RunTotals::skipped},
                                          {"stopped", &RunTotals::stopped},
                                          {"unreadable", &RunTotals::unreadable}};
  for (const Counter& c : kCounters)
    if (c.status == status) ++(this->*c.count);
  pages += pageCount;
  bytes += byteCount;
}

std::string RunTotals::Tally(std::string_view status, std::uint64_t pages, std::uint64_t bytes) {
  return std::string(kTally) + std::string(status) + " " + std::to_string(pages) + " " + std::to_string(bytes) + "\n";
}

bool RunTotals::IsTally(std::string_view line) { return line.starts_with(kTally); }

// Reads "= converted 3 1234" as status "converted", 3 pages and 1234 bytes. A line with a missing
// or extra field fails: "3 1234 5" leaves "1234 5", which ParseWhole rejects.
bool RunTotals::addTally(std::string_view line) {
  if (!IsTally(line)) return false;
  line.remove_prefix(kTally.size());
  const std::size_t first = line.find(' '), second = line.find(' ', first + 1);
  if (second == std::string_view::npos) return false;
  const auto pageCount = ParseWhole<std::uint64_t>(line.substr(first + 1, second - first - 1));
  const auto byteCount = ParseWhole<std::uint64_t>(line.substr(second + 1));
  if (!pageCount || !byteCount) return false;
  add(line.substr(0, first), *pageCount, *byteCount);
  return true;
}

// With zero seconds the rate is 0.0, not a division by zero. Stopped documents and unread folders
// appear only when there are any.
std::string RunTotals::summary(double seconds) const {
  char rates[64];
  std::snprintf(rates, sizeof rates, " in %.1f s, %.1f pages/s", seconds,
                seconds > 0 ? static_cast<double>(pages) / seconds : 0.0);
  std::string text = "Summary: " + std::to_string(converted) + " converted, " + std::to_string(failed) + " failed, " +
                     std::to_string(skipped) + " skipped";
  if (stopped > 0) text += ", " + std::to_string(stopped) + " stopped";
  if (unreadable > 0) text += ", " + CountOf(unreadable, "folder", "folders") + " not read";
  return text + "; " + CountOf(static_cast<long>(pages), "page", "pages") + ", " + std::to_string(bytes) + " bytes" +
         rates;
}

RunReport::RunReport(Context& ctx, Console& console, std::optional<std::string> target, bool tallies)
    : ctx_(ctx), console_(console), target_(std::move(target)), tallies_(tallies) {
  // Appending nothing makes the file now, so a target that cannot be written fails before any
  // document. The failure is not caught here and leaves the constructor.
  if (target_ && *target_ != "-") ctx_.sys.files.appendFile(*target_, "");
}

// Clears everything kept for one document, so each document's line tells only its own files,
// errors and warnings. The name is not kept.
void RunReport::started(const std::string&) {
  start_ = std::chrono::steady_clock::now();
  files_.clear();
  pages_ = 0;
  error_.clear();
  warnings_.clear();
  replaced_ = false;
  removed_.clear();
}

void RunReport::written(const std::string& file, int pages) {
  files_.push_back(file);
  pages_ += pages;
}

void RunReport::failed(const std::string& text) {
  if (error_.empty()) error_ = text;  // the first failure is the one that explains the others
}

void RunReport::warned(const std::string& text) { warnings_.push_back(text); }

void RunReport::replaced(const std::string& text) {
  replaced_ = true;
  // This replaces any earlier error, unlike failed, which keeps the first one.
  error_ = text;
}

// The outcome's value indexes kStatus, so the order of the enum is what picks the word.
void RunReport::finished(const std::string& pdf, ConvertRun::Outcome outcome) {
  static const char* const kStatus[] = {"converted", "skipped", "stopped"};
  std::string status = kStatus[static_cast<int>(outcome)];
  // Only a converted outcome can turn into "failed": two pages written plus one failed() call
  // still gives "failed". Skipped and stopped keep their word.
  if (outcome == ConvertRun::Outcome::Converted && (!error_.empty() || files_.empty())) status = "failed";
  if (status == "failed" && error_.empty()) error_ = "no page was written";
  // replaced() also set an error, so the line above made this "failed"; "replaced" overrides that.
  if (replaced_ && outcome == ConvertRun::Outcome::Converted) status = "replaced";
  const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start_;
  std::uint64_t bytes = 0;
  // Bytes are the sizes of the written files as they are at the end of the document.
  for (const std::string& file : files_) bytes += ctx_.sys.files.size(file);
  totals_.add(status, static_cast<std::uint64_t>(pages_), bytes);
  // The tally goes to the console before the line is written, so the run that feeds this one reads
  // a document's tally first.
  if (tallies_) console_.output(RunTotals::Tally(status, static_cast<std::uint64_t>(pages_), bytes));
  JsonLine line;
  // The input and the error both go through WithStandardInputNamed, so the path of a copy of the
  // standard input reads as "-".
  line.add("input", WithStandardInputNamed(ctx_, pdf))
      .add("status", status)
      .add("pages", files_)
      .add("error", WithStandardInputNamed(ctx_, error_));
  if (!removed_.empty()) line.add("removed", removed_);
  line.add("seconds", seconds.count());
  if (!warnings_.empty()) line.add("warnings", warnings_);
  Write(line.text());
}

// A worker's tally only adds to this run's totals and is not written. Any other line is written
// with its newline put back.
void RunReport::relay(const std::string& line) {
  if (!totals_.addTally(line)) Write(line + "\n");
}

// Going through the usual steps with no file written makes finished choose "failed", with `why` as
// the error.
void RunReport::lost(const std::string& pdf, const std::string& why) {
  started(pdf);
  failed(why);
  finished(pdf, ConvertRun::Outcome::Converted);  // nothing written: failed
}

void RunReport::unreadable(const std::string& folder, const std::string& why) {
  // Counts the folder under unreadable with no pages or bytes, so it appears in the summary but in
  // no document count.
  totals_.add("unreadable", 0, 0);
  JsonLine line;
  line.add("input", folder).add("status", "unreadable").add("pages", std::vector<std::string>{}).add("error", why);
  Write(line.text());
}

// A report that cannot be appended to is told on the terminal, and the run goes on.
void RunReport::Write(const std::string& line) {
  if (!target_) return;
  if (*target_ == "-") return console_.output(line);
  try {
    ctx_.sys.files.appendFile(*target_, line);
  } catch (const Failure& f) {
    console_.line("rastelle-studio: the report " + *target_ + " cannot be written: " + f.description, true);
  }
}

}  // namespace rastelle
