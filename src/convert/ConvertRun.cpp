// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/ConvertRun.h"

#include <future>
#include <map>

#include "base/FileNames.h"
#include "base/PathSeparator.h"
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
constexpr const char* kRestingCaption = "Progress Bar";
}  // namespace

void ConvertRun::AskToStop() {
  if (!running_ || stopping_) return;
  if (MsgBox(ctx_, "Stop converting after the current page?", MsgButtons::YesNo) == MsgResult::Yes && running_)
    stopping_ = true;
}

void ConvertRun::DropPages(const std::string& temp, const std::vector<std::string>& names, int first,
                           const std::function<bool(int)>& converted) {
  for (int j = first; j <= static_cast<int>(names.size()); ++j)
    if (converted(j)) DeleteFileQuietly(ctx_, temp + kSep + names[j - 1]);
}

void ConvertRun::PushButton2_Click() {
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

void ConvertRun::Run() {
  Guard g(ctx_, location::kConvertClick);
  if (g.test(102, [&] { return c_.ListView1.count() == 0; })) {
    MsgBox(ctx_, "No files added.");
    return;
  }
  if (!g.test(104, [&] { return GetAttrQuiet(ctx_, c_.Text1.text()) || c_.Option6.value(); })) {
    MsgBox(ctx_, "Folder does not exist. Please select another folder.");
    return;
  }
  if (const std::string refused = RefusedChoices(); !refused.empty()) {
    MsgBox(ctx_, refused);
    return;
  }
  written_.clear();
  kept_.clear();
  renamed_.clear();
  notes_.clear();
  g.step(106, [&] { c_.form.setMousePointer(pointer::kHourglass); });
  g.step(108, [&] { DeleteFilesQuietly(ctx_, ctx_.sys.env.tempFolder() + kSep + "*.jpg"); });
  if (output.lossless) g.step(108, [&] { DeleteFilesQuietly(ctx_, ctx_.sys.env.tempFolder() + kSep + "*.p?m"); });
  if (KeptBitmapDepth(true)) g.step(108, [&] { DeleteFilesQuietly(ctx_, ctx_.sys.env.tempFolder() + kSep + "*.bmp"); });
  bool done = false;  // 110

  struct Method {
    const OptionButton& button;
    void (PdfMethods::*convert)(const std::string&);
    int testLine, callLine;
  };
  const Method methods[] = {
      {c_.Option1, &PdfMethods::PDF_To_BMP_Acro, 124, 126},
      {c_.Option2, &PdfMethods::PDF_To_BMP_GS, 128, 130},
      {c_.Option3, &PdfMethods::PDF_To_BMP_BW, 132, 134},
      {c_.Option4, &PdfMethods::PDF_To_BMP_GFAX, 136, 138},
  };

  const int files = c_.ListView1.count();  // 112
  std::string pdf;
  for (int i = 1; i <= files && !stopping_; ++i) {
    g.step(114, [&] { pdf = c_.ListView1.itemText(i); });
    g.step(116, [&] { c_.ProgressBar1.setValue(static_cast<double>(i) / c_.ListView1.count() * 100.0); });
    g.step(118, [&] { c_.ProgressBar1.setText("Processing: " + FileNameOnly(pdf)); });
    if (watcher.fileStarted) watcher.fileStarted(i, files, pdf);
    g.step(120, [&] { ctx_.sys.ui.doEvents(); });
    g.step(122, [&] { c_.form.setMousePointer(pointer::kHourglass); });
    Outcome outcome = Outcome::Converted;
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
    if (!pages) {
      outcome = Outcome::Skipped;
      done = true;
      continue;
    }
    RenderChoices render{output.resolution, output.smooth, pages->chosen, output.lossless, runPassword_, 0};
    render.bitmapDepth = KeptBitmapDepth(render != RenderChoices{});
    methods_.choose(render);
    ctx_.JpgCreated = false;
    for (const Method& m : methods) {
      if (!g.test(m.testLine, [&] { return m.button.value(); })) continue;
      g.step(m.callLine, [&] { (methods_.*m.convert)(pdf); });
      break;
    }
    if (i < files && !stopping_) methods_.ExpectNext(Upcoming(i + 1));
    if (g.test(140, [&] { return !ctx_.JpgCreated; })) {
      MsgBox(ctx_, "Could not create JPG on " + pdf);
      continue;
    }
    g.step(144, [&] { done = true; });
    ConvertPages(g, pdf, *pages);
  }

  methods_.ExpectNext({});  // a run stopped early leaves nothing to render ahead
  g.step(184, [&] { c_.form.setMousePointer(pointer::kDefault); });
  g.step(186, [&] { c_.ProgressBar1.setValue(0); });
  g.step(188, [&] { c_.ProgressBar1.setText(kRestingCaption); });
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
  if (stopping_) {
    MsgBox(ctx_, "Stopped.");
  } else if (g.test(190, [&] { return done; })) {
    g.step(192, [&] { MsgBox(ctx_, "Done."); });
  }
  stopping_ = false;
}

bool ConvertRun::RefusedAsNoFile(const std::string& pdf) {
  FileKind kind = FileKind::Missing;
  try {
    kind = ctx_.sys.files.kind(pdf);
  } catch (const Failure&) {
  }
  // A missing file goes on to the method, which reports it as it always has.
  if (kind == FileKind::Regular || kind == FileKind::Missing) return false;
  MsgBox(ctx_, pdf + ": not a regular file");
  return true;
}

std::string ConvertRun::Unclaimed(const std::string& bmp, const std::function<bool(const std::string&)>& taken) const {
  auto claimed = [&](const std::string& path) { return written_.contains(path) || kept_.contains(path) || taken(path); };
  if (!claimed(bmp)) return bmp;
  const std::string folder = FolderOnly(bmp);
  const std::string stem = FileNameOnly(StripExtension(bmp));
  const std::string extension = FileNameOnly(bmp).substr(stem.size());
  for (int n = 2;; ++n) {
    const std::string candidate = folder + FitName(stem, " (" + std::to_string(n) + ")" + extension);
    if (!claimed(candidate)) return candidate;
  }
}

void ConvertRun::ReportRenamed(const std::string& pdf, int pages, const std::string& first) {
  const std::string text = pdf + ": " + (pages == 1 ? std::string("1 page") : std::to_string(pages) + " pages") +
                           " saved under another name, from " + FileNameOnly(first) + " on";
  if (watcher.pagesRenamed)
    watcher.pagesRenamed(text);
  else
    renamed_.push_back(text);
}

std::string ConvertRun::Upcoming(int i) const {
  try {
    return i <= c_.ListView1.count() ? c_.ListView1.itemText(i) : std::string();
  } catch (const Failure&) {
    return {};
  }
}

std::string ConvertRun::Destination(const std::string& pdf, const std::string& page) const {
  if (c_.Option5.value()) return CollapseBackslashes(c_.Text1.text() + kSep + page);
  if (c_.Option6.value()) return CollapseBackslashes(FolderOnly(pdf) + kSep + page);
  return c_.Text1.text();
}

template <class T>
T ConvertRun::Await(std::future<T>& work) {
  while (work.wait_for(kPumpInterval) != std::future_status::ready) ctx_.sys.ui.doEvents();
  return work.get();
}

// Every JPEG in the temporary folder becomes a BMP named after it, then goes. Pages are
// decoded on worker threads, two at a time, each a band of rows at a time straight into a
// hidden file beside its bitmap; the loop itself, its reports, the moves into place and the
// deletions stay in page order on the window's thread, which handles events while it waits.
// The run's choices may ask for other names, formats and depths, for the renderer's JPEG as
// it is, or for one file per document.
void ConvertRun::ConvertPages(Guard& g, const std::string& pdf, const DocumentPages& pages) {
  std::vector<std::string> names;
  std::string temp;
  const bool keptBitmaps = methods_.chosen().bitmapDepth != 0;
  const std::string handedOver = keptBitmaps ? "*.bmp" : output.lossless ? "*.p?m" : "*.jpg";
  g.step(146, [&] {
    temp = ctx_.sys.env.tempFolder();
    names = ListFolderFiles(ctx_, temp, handedOver);
  });
  if (g.test(148, [&] { return names.empty(); })) return;

  const int count = static_cast<int>(names.size());
  const PageOutput& how = output.page;
  // A bitmap of the page's own depth is written as it is decoded, a band at a time; a kept
  // JPEG, or a bitmap the renderer wrote as the run would, is not decoded at all.
  const bool streamed = how == PageOutput{} && !output.lossless && !output.multipage && !keptBitmaps;
  const bool keepFile = how.format == ImageFormat::Jpeg || keptBitmaps;
  // Any other page is read a band of rows at a time as it is written, unless its depth
  // depends on all of its pixels.
  const bool rowByRow = how.depth != kSmallestDepth;
  std::vector<std::future<Picture>> decoding(static_cast<std::size_t>(count) + 1);
  Pictures& pictures = ctx_.sys.pictures;
  // A name starting with '~' is no page of this run's, unless the document's own name does.
  const std::string stem = NameStem(pdf);
  auto converted = [&](int j) { return names[j - 1].front() != '~' || names[j - 1].starts_with(stem); };
  const std::map<std::string, int>& numbers = methods_.pageNumbers();
  auto target = [&](int j) {
    const std::string& name = names[j - 1];
    if (!choices_.names && !output.mirrorFolders)
      return Destination(pdf, FileNameOnly(StripExtension(name)) + FormatExtension(how.format));
    const auto number = numbers.find(name);
    const int page = number == numbers.end() ? j : number->second;
    return CollapseBackslashes(OutputFolder(pdf, false) + OutputName(pdf, name, page, pages.count));
  };
  // Keeps the next pages after `j` that the loop will convert decoding.
  auto decodeAhead = [&](int j) {
    if (keepFile) return;
    for (int next = j + 1, started = 0; next <= count && started < kPagesAhead; ++next) {
      if (!converted(next)) continue;
      ++started;
      if (decoding[next].valid()) continue;
      const std::string jpeg = temp + kSep + names[next - 1];
      const std::string bmp = target(next);
      decoding[next] = std::async(std::launch::async, [&, jpeg, bmp, dpi = RenderedDpi()]() -> Picture {
        if (streamed) return pictures.loadJpegBeside(jpeg, bmp, dpi);
        if (rowByRow && output.multipage) return pictures.pageToRead(jpeg, dpi);
        if (rowByRow) return pictures.loadPageBeside(jpeg, bmp, how, dpi);
        Picture page = pictures.loadPage(jpeg);
        if (page->dotsPerInch != 0 || dpi == 0) return page;
        // A page image that does not say its resolution (a portable pixmap) has the one asked for.
        auto told = std::make_shared<Bitmap>(*page);
        told->dotsPerInch = dpi;
        return told;
      });
    }
  };
  decodeAhead(0);

  std::unique_ptr<PageBook> book;
  std::string bookFile;
  bool bookFailed = false;  // or kept as it was: no page goes into it
  int bookPages = 0;
  auto addToBook = [&](const Bitmap& page) {
    if (bookFailed) return;
    bookFailed = true;  // until the page is in
    if (!book) {
      bookFile = Placed(CollapseBackslashes(OutputFolder(pdf, true) + BookName(pdf, pages.count)));
      if (bookFile.empty()) return;  // there before, and kept
      book = pictures.openBook(bookFile, how);
    }
    std::future<void> adding = std::async(std::launch::async, [&] { book->add(page); });
    Await(adding);
    bookFailed = false;
    ++bookPages;
  };

  std::vector<int> holders;  // the elements loaded for this file
  int renamed = 0;
  std::string firstRenamed;
  for (int j = 1; j <= count; ++j) {  // 150
    if (stopping_) {  // the page being written is done: the rest of this file's pages go unconverted
      DropPages(temp, names, j, converted);
      break;
    }
    const std::string& name = names[j - 1];
    if (g.test(152, [&] { return !converted(j); })) continue;
    std::string jpeg, bmp;
    g.step(154, [&] { jpeg = temp + kSep + name; });
    if (j > 1) g.step(156, [&] {
      c_.Image1.load(j - 1);
      holders.push_back(j - 1);
    });
    if (!keepFile) g.step(158, [&] {
      Picture picture = Await(decoding[j]);
      c_.Image1[j - 1].picture = std::move(picture);
    });
    g.step(160, [&] { bmp = c_.Text1.text(); });
    if (g.test(162, [&] { return c_.Option5.value(); }))
      g.step(164, [&] { bmp = target(j); });
    else if (g.test(166, [&] { return c_.Option6.value(); }))
      g.step(168, [&] { bmp = target(j); });
    g.step(170, [&] {
      ImageBox& holder = c_.Image1[j - 1];
      // A page that could not be decoded has nothing to write: its failure was reported.
      if (!keepFile && !holder.picture) return;
      if (output.multipage) return addToBook(*holder.picture);
      if (output.mirrorFolders) OutputFolder(pdf, true);
      const std::string placed = Placed(bmp);
      if (placed.empty()) return;  // there before, and kept
      if (streamed)
        pictures.saveBmp(*holder.picture, placed);
      else if (keepFile)
        ctx_.sys.files.moveFile(jpeg, placed);
      else
        pictures.savePage(*holder.picture, placed, how);
      written_.insert(placed);
      // Another name asked for by the choices is no surprise to report.
      if (placed != bmp && output.existing != ExistingFiles::KeepBoth && renamed++ == 0) firstRenamed = placed;
      if (watcher.pageWritten) watcher.pageWritten(pdf, placed, 1);
    });
    // Nothing reads a page after its bitmap is written: let it go now, not at the end of the
    // file (a page never moved into place takes its hidden file with it).
    if (c_.Image1.has(j - 1)) c_.Image1[j - 1].picture.reset();
    decodeAhead(j);
    g.step(172, [&] { DeleteFileQuietly(ctx_, jpeg); });  // the page's own name, '*' or '?' and all
  }
  if (book && !bookFailed && !stopping_) g.step(174, [&] {
    book->close();
    written_.insert(bookFile);
    if (watcher.pageWritten) watcher.pageWritten(pdf, bookFile, bookPages);
  });
  book.reset();  // a book not closed leaves nothing
  for (int index : holders) g.step(176, [&] { c_.Image1.unload(index); });
  if (renamed > 0) ReportRenamed(pdf, renamed, firstRenamed);
}

}  // namespace rastelle
