// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/WatchedRun.h"

#include <map>
#include <set>
#include <tuple>

#include "base/Conversions.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// The progress line: the share of files begun, the file at hand and its pages written.
std::string Bar(int file, int files, const std::string& pdf, int pages) {
  // Filled cells come from integer division: file 3 of 8 gives 20*3/8 = 7 "#" and 13 ".". No files
  // gives an empty bar.
  constexpr int kWidth = 20;
  const int filled = files > 0 ? kWidth * file / files : 0;
  return "[" + std::string(static_cast<std::size_t>(filled), '#') + std::string(static_cast<std::size_t>(kWidth - filled), '.') +
         "] " + std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) + ", " +
         CountOf(pages, "page", "pages");
}

}  // namespace

// Hangs callbacks on the conversion's watcher and then clicks start. The maps and sets are read
// right after the click returns, so the callbacks must all run within that call.
bool ConvertListed(Console& console, Form1& form, RunReport& report, const CommandLine& line,
                   const std::function<std::pair<int, int>(int)>& number,
                   const std::function<void(const std::string& pdf)>& beforeLine) {
  std::map<std::string, int> pagesWritten;
  std::set<std::string> skipped;
  std::map<std::string, std::string> noneAsked;  // gave none of the pages asked for, and what was said
  bool noted = false;    // the file at hand was said to have nothing to do
  std::string current;  // the file at hand, whose line a stop writes
  int file = 0, files = 0;
  auto status = [&](const std::string& text) {
    if (!line.worker) console.status(text);  // a worker's terminal belongs to its run
  };
  form.conversion.watcher.fileStarted = [&](int i, int, const std::string& pdf) {
    // number turns the index in this list into the place in the whole run, such as 3 of 50.
    std::tie(file, files) = number(i);
    pagesWritten.emplace(pdf, 0);
    current = pdf;
    noted = false;
    report.started(pdf);
    console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf), false);
    status(Bar(file, files, pdf, 0));
  };
  form.conversion.watcher.pageWritten = [&](const std::string& pdf, const std::string& bmp, int held) {
    // One written file can hold several pages, so the count grows by `held` and not by one.
    const int pages = pagesWritten[pdf] += held;
    report.written(bmp, held);
    console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) + ": " + FileNameOnly(bmp),
                 false);
    status(Bar(file, files, pdf, pages));
  };
  form.conversion.watcher.pagesRenamed = [&](const std::string& text) { console.line(text, true); };
  form.conversion.watcher.boxAbsent = [&](const std::string& pdf, const std::string& text) {
    report.warned(text);
    console.line("rastelle-studio: warning: " + pdf + ", " + text, true);
  };
  form.conversion.watcher.nothingToDo = [&](const std::string& text) {
    noted = true;
    // nothingToDo names no document, so its text is filed under the document at hand.
    noneAsked.emplace(current, text);
    console.line(text, true);
  };
  form.conversion.watcher.notOpened = [&](const std::string&, const std::string& why) {
    console.line(why, true);
    report.failed(why);
  };
  form.conversion.watcher.fileFinished = [&](const std::string& pdf, ConvertRun::Outcome outcome) {
    // A document that gave none of the pages asked for counts as a conversion that wrote nothing,
    // which finished reports as failed, even when it was skipped.
    if (const auto none = noneAsked.find(pdf); none != noneAsked.end()) {
      report.failed(none->second);
      outcome = ConvertRun::Outcome::Converted;  // of which nothing was written: it failed
    }
    if (outcome == ConvertRun::Outcome::Skipped) {
      skipped.insert(pdf);
      // The skipped line is left out when the nothing-to-do text was already shown for this
      // document.
      if (!noted)
        console.line(std::to_string(file) + "/" + std::to_string(files) + " " + FileNameOnly(pdf) +
                         ": every page is there already, skipped",
                     false);
    }
    current.clear();
    // Messages already said on the console become the report's error. failed() keeps only the
    // first of them.
    if (console.said("Could not create JPG on " + pdf)) report.failed("Could not create JPG on " + pdf);
    if (console.said(pdf + ": not a regular file")) report.failed("not a regular file");
    if (beforeLine) beforeLine(pdf);
    report.finished(pdf, outcome);
  };
  // A stop in the middle of a document still writes that document's line, as stopped. The callback
  // is removed after the click because it uses this function's locals.
  console.whenStopped([&] {
    if (!current.empty()) report.finished(current, ConvertRun::Outcome::Stopped);
  });
  form.startButton.click();
  console.whenStopped(nullptr);
  status({});

  bool failed = false;
  // A document that wrote no page and was not skipped failed. Its message is shown only when no
  // earlier one explained it.
  for (const auto& [pdf, pages] : pagesWritten) {
    if (pages > 0 || skipped.contains(pdf)) continue;
    failed = true;
    if (!noneAsked.contains(pdf) && !console.said("Could not create JPG on " + pdf) &&
        !console.said(pdf + ": not a regular file"))
      console.line(pdf + ": no page was written", true);
  }
  return !failed;
}

}  // namespace rastelle
