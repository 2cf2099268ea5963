// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Start Converting": every listed PDF through the chosen method, every page image it
// leaves in the temporary folder written as a BMP file, with progress on the window.

#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/ConversionControls.h"
#include "convert/PdfMethods.h"
#include "output/NameTemplate.h"
#include "output/OutputChoices.h"
#include "output/PageRange.h"
#include "platform/Pictures.h"
#include "support/Context.h"
#include "support/ErrorReport.h"

namespace rastelle {

class ConvertRun {
 public:
  ConvertRun(Context& ctx, ConversionControls controls) : ctx_(ctx), c_(controls), methods_(ctx, c_) {}

  // A click while a run is going (the window handles events during a run) is ignored.
  void PushButton2_Click();

  // How pages are written beyond the window's own options. Checked when the run starts.
  OutputChoices output;
  // The password the documents open with (kept for this run's program only, never stored).
  // A window that can ask asks for a document that does not open with it, and keeps the
  // answer for the rest of the run.
  std::string password;
  // The folder, below an added folder, that a listed file was found in ("a/b/"), for the
  // choice to repeat it under the output folder; empty for a file added by itself.
  std::function<std::string(const std::string& pdf)> foundIn;

  enum class Outcome { Converted, Skipped, Stopped };
  // What a run tells a watcher besides the window: the command line's progress.
  struct Watcher {
    std::function<void(int file, int files, const std::string& pdf)> fileStarted;
    // A file written, holding `pages` pages: one, or the document's pages in one file.
    std::function<void(const std::string& pdf, const std::string& bmp, int pages)> pageWritten;
    std::function<void(const std::string& pdf, Outcome outcome)> fileFinished;
    // Once per document whose pages took other names than their own (see Unclaimed); the
    // window, having no watcher, gets one box after the run instead.
    std::function<void(const std::string& text)> pagesRenamed;
    // Once per document that gives no page to convert; the window gets one box after the run.
    std::function<void(const std::string& text)> nothingToDo;
  };
  Watcher watcher;
  // Why the run's choices cannot be used (one line); empty when they can. The run checks
  // them itself, the command line before it starts anything.
  std::string RefusedChoices();
  bool running() const { return running_; }
  // Asks whether to stop the run going on; on Yes it stops after the page it is writing,
  // converts nothing more, deletes the page images it has not converted and says "Stopped.".
  void AskToStop();
  PdfMethods& methods() { return methods_; }
  // The method of the option chosen, and its name in templates ("ghostscript", ...).
  MethodKind Method() const;
  std::string MethodName() const;

  // What a run with `choices` makes of a document of `count` pages, for a look before
  // converting: the pages it converts, the resolution it renders them at (the Acrobat
  // stand-in's own when the choices leave it), and the file a page is written to.
  std::vector<int> PagesFor(const OutputChoices& choices, int count) const;
  int DpiFor(const OutputChoices& choices) const;
  // The quality of the JPEGs the chosen method hands over: the slider's, or Acrobat's own.
  int JpegQuality() const;
  std::string PageFileFor(const OutputChoices& choices, const std::string& pdf, int page, int pages) const;
  // The key of the names the pages of `pdf` may take (NameGroups.h): documents of different
  // keys never give two pages one name, whatever their page counts. `anywhere`: the key leaves
  // out where the output folder lies, so that it is the same for a run on any machine.
  std::string NamesKey(const std::string& pdf, bool anywhere) const;

 private:
  // The choices and their parsed parts for one run.
  struct Choices {
    OutputChoices output;
    std::optional<PageRange> range;
    std::optional<NameTemplate> names;
  };
  // The pages of the document at hand, when the choices need to know them before it is rendered.
  struct DocumentPages {
    std::vector<int> chosen;  // empty: the method's own
    int count = 0;            // 0: not known
  };

  void Run();
  // The resolution the chosen method renders at; 0 when it does not say.
  int RenderedDpi() const;
  // The depth at which the chosen method's renderer writes the very bitmaps the run would
  // write, which the run then only moves into place; 0 when the run writes them. `ownBatch`:
  // the method runs a batch of its own, not the one of its program folder.
  int KeptBitmapDepth(bool ownBatch) const;
  // Two documents, or two pages of one, that a name template would give the same name.
  std::string SameNames();
  // The files the pages a run chooses of `pdf` are written to.
  std::set<std::string> ChosenFiles(const std::string& pdf);
  // The pages to render for the choices; nothing when the document is done without rendering
  // (none of its pages chosen, or all of them written before and to be skipped).
  std::optional<DocumentPages> PlanPages(const std::string& pdf);
  // The pages the chosen method renders of a document of `count` pages by itself.
  std::vector<int> MethodPages(int count) const;
  // The folder a page of `pdf` goes into; with `make`, the folders the choices repeat are made.
  std::string OutputFolder(const std::string& pdf, bool make) const;
  std::string OutputFolderFor(bool mirror, const std::string& pdf, bool make) const;
  // The name of a page's file, from the template or the page image's name.
  std::string OutputName(const std::string& pdf, const std::string& image, int page, int pages) const;
  // The file a document's pages go into when they share one.
  std::string BookName(const std::string& pdf, int pages) const;
  std::string BookNameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf, int pages) const;
  std::string NameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf, const std::string& image,
                      int page, int pages) const;
  // Where an existing file's page goes as the choices say; empty: it is skipped.
  std::string Placed(const std::string& target);
  bool OnDisk(const std::string& path) const;
  void Note(const std::string& text);
  // The document's page count, read once a run with the run's password; raises why it
  // cannot be read.
  int PageCount(const std::string& pdf);
  // Whether the document opens with the run's password, asking the user for one (three tries)
  // where the window can; false when it was skipped.
  bool Unlocked(const std::string& pdf);
  void ConvertPages(Guard& g, const std::string& pdf, const DocumentPages& pages);
  // The page images of a stopped run that were not converted, from `first` on.
  void DropPages(const std::string& temp, const std::vector<std::string>& names, int first,
                 const std::function<bool(int)>& converted);
  // The text of item i of the list, if it still has one: the file that will likely come next.
  std::string Upcoming(int i) const;
  // Where the page's bitmap goes, as the chosen save option says.
  std::string Destination(const std::string& pdf, const std::string& page) const;
  // `bmp`, or when this run already wrote or kept a file of that name (two documents of the
  // same name, or names that only differ where they were cut to fit), the first of
  // "name (2).bmp", "name (3).bmp", ... it did not claim: a run never overwrites its own pages.
  // With `taken`, names it says are taken are passed over too.
  std::string Unclaimed(const std::string& bmp, const std::function<bool(const std::string&)>& taken) const;
  // With existing files skipped: the name a page of `target` takes, or empty when that file was
  // there before the run and is kept (and claimed, so that no later page takes it). A resumed
  // run so picks exactly the names of the run it resumes.
  std::string SkippedOrPlaced(const std::string& target);
  // Tells the user once about the pages of `pdf` that took other names.
  void ReportRenamed(const std::string& pdf, int pages, const std::string& first);
  // A listed path that names something other than a file (a pipe, a device, a folder) is
  // said and skipped: reading it would never end.
  bool RefusedAsNoFile(const std::string& pdf);
  // Waits for a page being decoded or written, letting the window handle its events meanwhile.
  template <class T>
  T Await(std::future<T>& work);

  static constexpr std::chrono::milliseconds kPumpInterval{20};
  static constexpr int kPagesAhead = 2;  // pages decoding at once, beside the window's thread

  Context& ctx_;
  ConversionControls c_;
  PdfMethods methods_;
  bool running_ = false;
  bool stopping_ = false;
  std::set<std::string> written_;      // every bitmap this run wrote
  std::set<std::string> kept_;         // the files there before the run that it skipped
  std::vector<std::string> renamed_;  // the documents whose pages took other names, said at the end
  std::vector<std::string> notes_;    // the documents with nothing to do, said at the end
  Choices choices_;
  std::string runPassword_;  // the password, or the one the user gave during this run
  std::map<std::string, int> pageCounts_;  // the documents counted so far in this run
};

}  // namespace rastelle
