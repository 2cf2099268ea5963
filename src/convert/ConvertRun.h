// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Start Converting": every listed PDF through the chosen method, every page image it
// leaves in the temporary folder written as a BMP file, with progress on the window.

#include <chrono>
#include <functional>
#include <future>
#include <set>
#include <string>
#include <vector>

#include "convert/ConversionControls.h"
#include "convert/PdfMethods.h"
#include "platform/Pictures.h"
#include "support/Context.h"
#include "support/ErrorReport.h"

namespace rastelle {

class ConvertRun {
 public:
  ConvertRun(Context& ctx, ConversionControls controls) : ctx_(ctx), c_(controls), methods_(ctx, c_) {}

  // A click while a run is going (the window handles events during a run) is ignored.
  void PushButton2_Click();

  // What a run tells a watcher besides the window: the command line's progress.
  struct Watcher {
    std::function<void(int file, int files, const std::string& pdf)> fileStarted;
    std::function<void(const std::string& pdf, const std::string& bmp)> pageWritten;
    // Once per document whose pages took other names than their own (see Unclaimed); the
    // window, having no watcher, gets one box after the run instead.
    std::function<void(const std::string& text)> pagesRenamed;
  };
  Watcher watcher;
  bool running() const { return running_; }
  // Asks whether to stop the run going on; on Yes it stops after the page it is writing,
  // converts nothing more, deletes the page images it has not converted and says "Stopped.".
  void AskToStop();
  PdfMethods& methods() { return methods_; }

 private:
  void Run();
  void ConvertPages(Guard& g, const std::string& pdf);
  // The page images of a stopped run that were not converted, from `first` on.
  void DropPages(const std::string& temp, const std::vector<std::string>& names, int first,
                 const std::function<bool(int)>& converted);
  // The text of item i of the list, if it still has one: the file that will likely come next.
  std::string Upcoming(int i) const;
  // Where the page's bitmap goes, as the chosen save option says.
  std::string Destination(const std::string& pdf, const std::string& page) const;
  // `bmp`, or when this run already wrote a file of that name (two documents of the same
  // name, or names that only differ where they were cut to fit), the first of
  // "name (2).bmp", "name (3).bmp", ... it did not write: a run never overwrites its own pages.
  std::string Unclaimed(const std::string& bmp) const;
  // Tells the user once about the pages of `pdf` that took other names.
  void ReportRenamed(const std::string& pdf, int pages, const std::string& first);
  // A listed path that names something other than a file (a pipe, a device, a folder) is
  // said and skipped: reading it would never end.
  bool RefusedAsNoFile(const std::string& pdf);
  // Waits for a page being decoded, letting the window handle its events meanwhile.
  Picture Await(std::future<Picture>& decoding);

  static constexpr std::chrono::milliseconds kPumpInterval{20};
  static constexpr int kPagesAhead = 2;  // pages decoding at once, beside the window's thread

  Context& ctx_;
  ConversionControls c_;
  PdfMethods methods_;
  bool running_ = false;
  bool stopping_ = false;
  std::set<std::string> written_;      // every bitmap this run wrote
  std::vector<std::string> renamed_;  // the documents whose pages took other names, said at the end
};

}  // namespace rastelle
