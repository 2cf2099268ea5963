// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/ConvertRun.h"

#include <algorithm>
#include <chrono>

#include "base/Conversions.h"
#include "base/FileNames.h"
#include "base/PathSeparator.h"
#include "convert/PageWriter.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Pictures.h"
#include "platform/Ui.h"
#include "support/FileHelpers.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {
// The caption the progress bar is given back at the end of each run.
constexpr const char* kRestingCaption = "Progress Bar";
}  // namespace

// Does nothing when no run is going or a stop is already asked. The box lets events through, so
// the run can end while it is open; the second check of running_ keeps a late Yes from setting
// stopping_ after the run is over.
void ConvertRun::AskToStop() {
  if (!running_ || stopping_) return;
  if (MsgBox(ctx_, "Stop converting after the current page?", MsgButtons::YesNo) == MsgResult::Yes && running_)
    stopping_ = true;
}

// Page images are numbered from 1, so image j is names[j - 1]. For example, first = 3 with five
// names deletes names[2] to names[4], each only where the predicate holds for 3, 4 or 5. A first
// beyond the list's size deletes nothing.
void ConvertRun::DropPages(const std::string& temp, const std::vector<std::string>& names, int first,
                           const std::function<bool(int)>& converted) {
  for (int j = first; j <= static_cast<int>(names.size()); ++j)
    if (converted(j)) DeleteFileQuietly(ctx_, temp + kSep + names[j - 1]);
}

// The flags are set before Run and cleared on both the normal and the throwing path, so an
// exception never leaves the button ignoring clicks. The exception is still rethrown.
void ConvertRun::StartButton_Click() {
  if (running_) return;
  running_ = true;
  stopping_ = false;
  try {
    Run();
  } catch (...) {
    running_ = false;
    pageCounts_.clear();
    throw;
  }
  running_ = false;
  pageCounts_.clear();  // the next run reads the documents as they are then
}

// The checks come before anything is deleted or reset: an empty list, a missing output folder
// (unless results go beside each PDF) and refused choices each end the run with one box.
void ConvertRun::Run() {
  Guard g(ctx_, location::kConvertClick);
  if (g.test(102, [&] { return c_.pdfList.count() == 0; })) {
    MsgBox(ctx_, "No files added.");
    return;
  }
  if (!g.test(104, [&] { return GetAttrQuiet(ctx_, c_.outputFolder.text()) || c_.besideSource.value(); })) {
    MsgBox(ctx_, "Folder does not exist. Please select another folder.");
    return;
  }
  if (const std::string refused = RefusedChoices(); !refused.empty()) {
    MsgBox(ctx_, refused);
    return;
  }
  // Per-run state is cleared here and not at the click, so a refused run keeps nothing of its own.
  // Temporary images of the kinds this run's output may produce are then deleted, so files left
  // from an earlier run are not among those this run writes.
  written_.clear();
  claimedFiles_.clear();
  pagesWritten_ = 0;
  const auto started = std::chrono::steady_clock::now();
  kept_.clear();
  renamed_.clear();
  notes_.clear();
  g.step(106, [&] { c_.form.setMousePointer(pointer::kHourglass); });
  g.step(108, [&] { DeleteFilesQuietly(ctx_, ctx_.sys.env.tempFolder() + kSep + "*.jpg"); });
  if (output.lossless) g.step(108, [&] { DeleteFilesQuietly(ctx_, ctx_.sys.env.tempFolder() + kSep + "*.p?m"); });
  if (plan_.KeptBitmapDepth(output, true)) g.step(108, [&] { DeleteFilesQuietly(ctx_, ctx_.sys.env.tempFolder() + kSep + "*.bmp"); });
  bool done = false;  // 110

  // Each method pairs an option button with the conversion it calls. The loop below calls only the
  // first whose button is set. With none set nothing is called, JpgCreated stays false, and the
  // file is reported as "Could not create JPG".
  struct Method {
    const OptionButton& button;
    void (PdfMethods::*convert)(const std::string&);
    int testLine, callLine;
  };
  const Method methods[] = {
      {c_.acrobatMethod, &PdfMethods::PDF_To_BMP_Acro, 124, 126},
      {c_.ghostscriptMethod, &PdfMethods::PDF_To_BMP_GS, 128, 130},
      {c_.blackWhiteMethod, &PdfMethods::PDF_To_BMP_BW, 132, 134},
      {c_.gflaxMethod, &PdfMethods::PDF_To_BMP_GFAX, 136, 138},
  };

  const int files = c_.pdfList.count();  // 112
  std::string pdf;
  // Items are numbered from 1. A stop is seen only between files here; within a file, PageWriter
  // handles it.
  for (int i = 1; i <= files && !stopping_; ++i) {
    g.step(114, [&] { pdf = c_.pdfList.itemText(i); });
    g.step(116, [&] { ShowProgress(i, 0); });
    g.step(118, [&] { c_.progress.setText("Processing: " + FileNameOnly(pdf)); });
    if (watcher.fileStarted) watcher.fileStarted(i, files, pdf);
    g.step(120, [&] { ctx_.sys.ui.doEvents(); });
    g.step(122, [&] { c_.form.setMousePointer(pointer::kHourglass); });
    Outcome outcome = Outcome::Converted;
    // Its destructor runs on every continue, at the end of each pass and on an exception. It
    // reports Stopped whenever a stop was asked by then, whatever outcome was set.
    struct Finish {
      ConvertRun& run;
      const std::string& pdf;
      Outcome& outcome;
      ~Finish() {
        if (run.watcher.fileFinished) run.watcher.fileFinished(pdf, run.stopping_ ? Outcome::Stopped : outcome);
      }
    } finish{*this, pdf, outcome};
    if (RefusedAsNoFile(pdf)) continue;
    if (!Unlocked(pdf)) {
      MsgBox(ctx_, "Could not create JPG on " + pdf);  // as for any file that gave no pages
      continue;
    }
    const std::optional<DocumentPages> pages = PlanPages(pdf);
    // A document with nothing to render still counts as done, so the run can end with "Done."
    if (!pages) {
      outcome = Outcome::Skipped;
      done = true;
      continue;
    }
    RenderChoices render{output.resolution, output.smooth, pages->chosen, output.lossless, runPassword_, 0, 0, {}};
    render.fitDpi = FitDpi(pdf, pages->chosen);
    WarnOfAbsentBoxes(pdf);
    render.look = output.look;
    // The kept bitmap depth is asked with whether any render choice differs from the defaults.
    render.bitmapDepth = plan_.KeptBitmapDepth(output, render != RenderChoices{});
    methods_.choose(render);
    // Cleared for each document, so the previous document's images never count for this one.
    ctx_.JpgCreated = false;
    for (const Method& m : methods) {
      if (!g.test(m.testLine, [&] { return m.button.value(); })) continue;
      g.step(m.callLine, [&] { (methods_.*m.convert)(SourceOf(pdf)); });
      break;
    }
    // Passes the next list item so the methods can expect it; not after the last file or once
    // stopping.
    if (i < files && !stopping_) methods_.ExpectNext(Upcoming(i + 1));
    // No images leave done unset for this file. A run where every file fails so ends with no
    // "Done." box.
    if (g.test(140, [&] { return !ctx_.JpgCreated; })) {
      SayWhyNotOpened(pdf);
      MsgBox(ctx_, "Could not create JPG on " + pdf);
      continue;
    }
    g.step(144, [&] { done = true; });
    PageWriter(*this, g, pdf, i, *pages).WriteAll();
  }

  methods_.ExpectNext({});  // a run stopped early leaves nothing to render ahead
  g.step(184, [&] { c_.form.setMousePointer(pointer::kDefault); });
  g.step(186, [&] { c_.progress.setValue(0); });
  g.step(188, [&] { c_.progress.setText(kRestingCaption); });
  // The elapsed time is measured from the state reset to the end of the loop, so with the default
  // of 10 seconds, a 9-second run sends nothing.
  if (!stopping_ && std::chrono::steady_clock::now() - started >= notifyAfter) NotifyUnseenEnd();
  if (!notes_.empty()) {
    std::string text = "Nothing was converted of these files:";
    for (const std::string& line : notes_) text += "\r\n" + line;
    MsgBox(ctx_, text);
  }
  if (!renamed_.empty()) {
    std::string text = "Some pages were saved under other names, since this run had already written files of "
                       "the same names:";
    for (const std::string& line : renamed_) text += "\r\n" + line;
    MsgBox(ctx_, text);
  }
  // "Stopped." replaces "Done.". stopping_ is cleared last, after the boxes above have read it.
  if (stopping_) {
    MsgBox(ctx_, "Stopped.");
  } else if (g.test(190, [&] { return done; })) {
    g.step(192, [&] { MsgBox(ctx_, "Done."); });
  }
  stopping_ = false;
}

// An empty reason says nothing. Without a watcher, a reason is boxed only when the run had a
// password; a missing one is left to the "Could not create JPG" box.
void ConvertRun::SayWhyNotOpened(const std::string& pdf) {
  const std::string& why = methods_.notOpened();
  if (why.empty()) return;
  if (watcher.notOpened) watcher.notOpened(pdf, why);
  else if (!runPassword_.empty()) MsgBox(ctx_, why);
}

// Folders are compared without trailing separators, so one folder written with and without one
// counts once. For example, pages in two folders read "into 2 folders".
void ConvertRun::NotifyUnseenEnd() {
  Ui& ui = ctx_.sys.ui;
  if (ui.windowActive() || pagesWritten_ == 0) return;
  std::set<std::string> folders;
  for (const std::string& file : written_) folders.insert(WithoutTrailingSeparators(FolderOnly(file)));
  const std::string where = folders.size() == 1 ? "into " + *folders.begin()
                                                : "into " + CountOf(static_cast<long>(folders.size()), "folder", "folders");
  ui.notifyDesktop(ctx_.app.productName, "Conversion finished", CountOf(pagesWritten_, "page", "pages") + " written " + where);
}

// For example, file 3 of 4 at partDone 0.5 gives (2 + 0.5) / 4 × 100 = 62.5. The clamp keeps a
// list that shrank mid-run from pushing the bar past 100.
void ConvertRun::ShowProgress(int file, double partDone) {
  const int files = c_.pdfList.count();
  if (files == 0) return;
  const double done = (file - 1 + partDone) / files * 100.0;
  c_.progress.setValue(std::clamp(done, 0.0, 100.0));
}

// A failure to read the kind is taken as Missing, so that path also reaches the method.
bool ConvertRun::RefusedAsNoFile(const std::string& pdf) {
  FileKind kind = FileKind::Missing;
  try {
    kind = ctx_.sys.files.kind(SourceOf(pdf));
  } catch (const Failure&) {
  }
  // A missing file goes on to the method, which reports it as it always has.
  if (kind == FileKind::Regular || kind == FileKind::Missing) return false;
  MsgBox(ctx_, pdf + ": not a regular file");
  return true;
}

// For example, with a.bmp claimed, a (2).bmp is tried next, then a (3).bmp, until one is free.
// FitName may shorten the stem to make room for the suffix.
std::string ConvertRun::Unclaimed(const std::string& bmp, const std::function<bool(const std::string&)>& taken) const {
  auto claimed = [&](const std::string& path) {
    return written_.contains(path) || kept_.contains(path) || taken(path) || ClaimedOnDisk(path);
  };
  if (!claimed(bmp)) return bmp;
  const std::string folder = FolderOnly(bmp);
  const std::string stem = FileNameOnly(StripExtension(bmp));
  const std::string extension = FileNameOnly(bmp).substr(stem.size());
  for (int n = 2;; ++n) {
    const std::string candidate = folder + FitName(stem, " (" + std::to_string(n) + ")" + extension);
    if (!claimed(candidate)) return candidate;
  }
}

// Both the name and the identity are kept, so the file is found under either.
void ConvertRun::Wrote(const std::string& file) {
  written_.insert(file);
  Claim(file);
}

// A path with no identity, such as one with no file yet, claims nothing.
void ConvertRun::Claim(const std::string& file) {
  if (const std::optional<FileIdentity> identity = ctx_.sys.files.identity(file)) claimedFiles_.insert(*identity);
}

// An empty set answers without asking the file system.
bool ConvertRun::ClaimedOnDisk(const std::string& path) const {
  if (claimedFiles_.empty()) return false;
  const std::optional<FileIdentity> identity = ctx_.sys.files.identity(path);
  return identity && claimedFiles_.contains(*identity);
}

// Without a watcher, the line is kept and shown in one box after the run.
void ConvertRun::ReportRenamed(const std::string& pdf, int pages, const std::string& first) {
  const std::string text = pdf + ": " + (pages == 1 ? std::string("1 page") : std::to_string(pages) + " pages") +
                           " saved under another name, from " + FileNameOnly(first) + " on";
  if (watcher.pagesRenamed)
    watcher.pagesRenamed(text);
  else
    renamed_.push_back(text);
}

// Past the end of the list, or on a failure reading it, the result is empty.
std::string ConvertRun::Upcoming(int i) const {
  try {
    return i <= c_.pdfList.count() ? c_.pdfList.itemText(i) : std::string();
  } catch (const Failure&) {
    return {};
  }
}

// With neither option set, the folder text itself is returned, without the page name.
std::string ConvertRun::Destination(const std::string& pdf, const std::string& page) const {
  if (c_.intoOutputFolder.value()) return CollapseBackslashes(c_.outputFolder.text() + kSep + page);
  if (c_.besideSource.value()) return CollapseBackslashes(FolderOnly(pdf) + kSep + page);
  return c_.outputFolder.text();
}

}  // namespace rastelle
