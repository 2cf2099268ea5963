#pragma once
// "Start Converting": every listed PDF through the chosen method, every page image it
// leaves in the temporary folder written as a BMP file, with progress on the window.

#include <chrono>
#include <functional>
#include <future>
#include <string>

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
  void DropPages(const std::string& temp, const std::vector<std::string>& names, int first);
  // The text of item i of the list, if it still has one: the file that will likely come next.
  std::string Upcoming(int i) const;
  // Where the page's bitmap goes, as the chosen save option says.
  std::string Destination(const std::string& pdf, const std::string& page) const;
  // Waits for a page being decoded, letting the window handle its events meanwhile.
  Picture Await(std::future<Picture>& decoding);

  static constexpr std::chrono::milliseconds kPumpInterval{20};
  static constexpr int kPagesAhead = 2;  // pages decoding at once, beside the window's thread

  Context& ctx_;
  ConversionControls c_;
  PdfMethods methods_;
  bool running_ = false;
  bool stopping_ = false;
};

}  // namespace rastelle
