// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// "Start Converting": every listed PDF through the chosen method, every page image it
// leaves in the temporary folder written as a BMP file, with progress on the window.

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "convert/ConversionControls.h"
#include "convert/DocumentPasswords.h"
#include "convert/PagePlan.h"
#include "convert/PdfMethods.h"
#include "output/NameTemplate.h"
#include "output/OutputChoices.h"
#include "output/PageRange.h"
#include "platform/Files.h"
#include "platform/Pictures.h"
#include "support/Context.h"
#include "support/ErrorReport.h"

namespace rastelle {

class ConvertRun {
 public:
  ConvertRun(Context& ctx, ConversionControls controls) : ctx_(ctx), c_(controls), plan_(c_), methods_(ctx, c_) {}

  // A click while a run is going (the window handles events during a run) is ignored.
  void StartButton_Click();

  // How pages are written beyond the window's own options. Checked when the run starts.
  OutputChoices output;
  // The password the documents open with (kept for this run's program only, never stored).
  // A window that can ask asks for a document that does not open with it, and keeps the
  // answer for the rest of the run.
  std::string password;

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
    // Once per document the method could not open and raised nothing of, with why: a password
    // needed or wrong. The window shows a wrong password in a box; a missing one, only its
    // own "Could not create JPG".
    std::function<void(const std::string& pdf, const std::string& why)> notOpened;
    // Once per page of `pdf` drawn in another box than the one asked, since that counts as absent.
    std::function<void(const std::string& pdf, const std::string& text)> boxAbsent;
  };
  Watcher watcher;
  // Where a listed document's bytes are read from, when not from its own path (a private
  // copy of it); its pages are named and placed after the listed path all the same.
  std::function<std::string(const std::string& pdf)> readFrom;
  // A run at least this long that ends while the user works elsewhere sends a desktop
  // notification.
  std::chrono::steady_clock::duration notifyAfter = std::chrono::seconds(10);
  // Why the run's choices cannot be used (one line); empty when they can. The run checks
  // them itself, the command line before it starts anything.
  std::string RefusedChoices();
  bool running() const { return running_; }
  // Asks whether to stop the run going on; on Yes it stops after the page it is writing,
  // converts nothing more, deletes the page images it has not converted and says "Stopped.".
  void AskToStop();
  PdfMethods& methods() { return methods_; }
  // The passwords that opened documents in this program's runs, for the preview.
  const DocumentPasswords& passwords() const { return passwords_; }
  // The method, pages, resolution and file names the window's choices give.
  PagePlan& plan() { return plan_; }
  const PagePlan& plan() const { return plan_; }
  // The key of the names the pages of `pdf` may take with this run's choices (PagePlan).
  std::string NamesKey(const std::string& pdf, bool anywhere) const { return plan_.NamesKey(output, pdf, anywhere); }
  // Whether the run may write a page of `pdf` to `file` (a name it takes from the choices, in the
  // folder its pages go into).
  bool MayWritePagesTo(const std::string& pdf, const std::string& file) const;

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

  class PageWriter;

  void Run();
  // Two documents, or two pages of one, that a name template would give the same name.
  std::string SameNames();
  // The files the pages a run chooses of `pdf` are written to.
  std::set<std::string> ChosenFiles(const std::string& pdf);
  // The pages to render for the choices; nothing when the document is done without rendering
  // (none of its pages chosen, or all of them written before and to be skipped).
  std::optional<DocumentPages> PlanPages(const std::string& pdf);
  // The folder a page of `pdf` goes into; with `make`, the folders the choices repeat are made.
  std::string OutputFolder(const std::string& pdf, bool make) const;
  // The name of a page's file, from the template or the page image's name.
  std::string OutputName(const std::string& pdf, const std::string& image, int page, int pages) const;
  // The file a document's pages go into when they share one.
  std::string BookName(const std::string& pdf, int pages) const;
  // Where an existing file's page goes as the choices say; empty: it is skipped.
  std::string Placed(const std::string& target);
  bool OnDisk(const std::string& path) const;
  void Note(const std::string& text);
  // The document's page count, read once a run with the run's password; raises why it
  // cannot be read.
  int PageCount(const std::string& pdf);
  // The resolution that draws the first page `chosen` of `pdf` (the first page when none are)
  // as large as the pixels the choices ask; 0 when they ask for none.
  double FitDpi(const std::string& pdf, const std::vector<int>& chosen);
  // Tells the watcher of the pages of `pdf` drawn in another box than the one asked.
  void WarnOfAbsentBoxes(const std::string& pdf);
  // Whether the document opens with the run's password, asking the user for one (three tries)
  // where the window can; false when it was skipped.
  bool Unlocked(const std::string& pdf);
  // The page images of a stopped run that were not converted, from `first` on.
  void DropPages(const std::string& temp, const std::vector<std::string>& names, int first,
                 const std::function<bool(int)>& converted);
  // One desktop notification of the pages written and where, when the window is not where
  // the user is working.
  void NotifyUnseenEnd();
  // Says why the method could not open `pdf`, where it knows (see Watcher::notOpened).
  void SayWhyNotOpened(const std::string& pdf);
  // The bar at `partDone` (0 to 1) of the list's file `file` (from 1): the files before it
  // done, and that much of it.
  void ShowProgress(int file, double partDone);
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
  // Takes `file` for one of the run's own: no later page replaces it, under whichever name the
  // file system finds it.
  void Wrote(const std::string& file);
  // Takes the file at `file` for one the run wrote or kept, by its identity.
  void Claim(const std::string& file);
  // Whether a path names a file the run wrote or kept: a folder that ignores case or
  // normalises names finds one file under names of other bytes.
  bool ClaimedOnDisk(const std::string& path) const;
  // Tells the user once about the pages of `pdf` that took other names.
  void ReportRenamed(const std::string& pdf, int pages, const std::string& first);
  // A listed path that names something other than a file (a pipe, a device, a folder) is
  // said and skipped: reading it would never end.
  bool RefusedAsNoFile(const std::string& pdf);
  // The file a listed document is read from.
  std::string SourceOf(const std::string& pdf) const { return readFrom ? readFrom(pdf) : pdf; }
  Context& ctx_;
  ConversionControls c_;
  PagePlan plan_;
  PdfMethods methods_;
  bool running_ = false;
  bool stopping_ = false;
  std::set<std::string> written_;      // every bitmap this run wrote
  long pagesWritten_ = 0;              // and the pages in them
  std::set<std::string> kept_;         // the files there before the run that it skipped
  std::set<FileIdentity> claimedFiles_;  // the files written and kept, whatever names find them
  std::vector<std::string> renamed_;  // the documents whose pages took other names, said at the end
  std::vector<std::string> notes_;    // the documents with nothing to do, said at the end
  Choices choices_;
  std::string runPassword_;  // the password, or the one the user gave during this run
  DocumentPasswords passwords_;
  std::map<std::string, int> pageCounts_;  // the documents counted so far in this run
};

}  // namespace rastelle
