// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A report of a command-line run for other programs: one JSON line per document, written as
// soon as the document is done, so a run that is killed leaves a whole line for every
// document it finished; and the run's totals for its last line on the terminal.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/ConvertRun.h"
#include "platform/Console.h"
#include "platform/Files.h"
#include "support/Context.h"

namespace rastelle {

// What a run did, document by document.
struct RunTotals {
  int converted = 0, failed = 0, skipped = 0, stopped = 0;
  int unreadable = 0;  // folders, not documents
  std::uint64_t pages = 0, bytes = 0;

  void add(std::string_view status, std::uint64_t pages, std::uint64_t bytes);
  // One document's part as a worker tells it to the run that fed it ("= converted 3 1234"),
  // and back; false for a line that is no such part.
  static std::string Tally(std::string_view status, std::uint64_t pages, std::uint64_t bytes);
  bool addTally(std::string_view line);
  static bool IsTally(std::string_view line);
  // "Summary: 3 converted, 0 failed, 1 skipped; 7 pages, 180224 bytes in 2.5 s, 2.8 pages/s",
  // with "2 folders not read" after the skipped when the inputs held some.
  std::string summary(double seconds) const;
};

// Why the file `target` cannot take a run's report; empty when it can. A report is added to
// its file, so that a resumed run adds its lines after those of the run it finishes: the file
// may be missing, empty or an earlier report, but no file to convert (`documents`, by any of
// its paths), no folder, device or pipe, and no file that holds anything else.
std::string ReportRefusal(Files& files, const std::string& target, const std::vector<std::string>& documents);

// True when `start`, the first bytes of a file (`whole`: all of them), is nothing but lines
// that a report writes.
bool HoldsReportLines(std::string_view start, bool whole);

class RunReport {
 public:
  // `target` "-" writes to the standard output, a file is added to (made now when missing;
  // raises when it cannot be), none writes no lines but keeps the totals. With `tallies`,
  // each line follows its document's tally, for the run that fed this one.
  RunReport(Context& ctx, Console& console, std::optional<std::string> target, bool tallies = false);

  void started(const std::string& pdf);
  // A file written for the document, holding `pages` pages.
  void written(const std::string& file, int pages);
  void failed(const std::string& text);
  // Something the document's line tells beside its outcome, such as a page box that counts as absent.
  void warned(const std::string& text);
  // The document was written again while it was converted: its pages are of a version that
  // is gone, and `text` says so.
  void replaced(const std::string& text);
  // Files of the document's earlier version removed, named in its line.
  void removed(const std::vector<std::string>& files) { removed_ = files; }
  // The files written for the document so far.
  const std::vector<std::string>& writtenFiles() const { return files_; }
  // Writes the document's line. A document that wrote nothing and was not skipped failed.
  void finished(const std::string& pdf, ConvertRun::Outcome outcome);
  // A line of a worker's report, or its tally: written and counted as this run's own.
  void relay(const std::string& line);
  // A document whose worker ended before it told how the document went: failed, for `why`.
  void lost(const std::string& pdf, const std::string& why);
  // A folder of the inputs that could not be read: a line of the document lines' shape, with
  // the folder as its input, the status "unreadable", no pages and `why` as its error.
  void unreadable(const std::string& folder, const std::string& why);
  const RunTotals& totals() const { return totals_; }

 private:
  void Write(const std::string& line);

  Context& ctx_;
  Console& console_;
  std::optional<std::string> target_;
  bool tallies_;
  std::chrono::steady_clock::time_point start_;
  std::vector<std::string> files_;
  int pages_ = 0;  // in those files
  std::string error_;
  std::vector<std::string> warnings_;
  bool replaced_ = false;
  std::vector<std::string> removed_;
  RunTotals totals_;
};

}  // namespace rastelle
