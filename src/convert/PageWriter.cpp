// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/PageWriter.h"

#include <cmath>
#include <map>

#include "base/FileNames.h"
#include "base/PathSeparator.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Pictures.h"
#include "platform/Ui.h"
#include "support/FileHelpers.h"
#include "support/PathHelpers.h"

namespace rastelle {

ConvertRun::PageWriter::PageWriter(ConvertRun& run, Guard& g, const std::string& pdf, int file,
                                   const DocumentPages& pages)
    : run_(run), g_(g), pdf_(pdf), file_(file), pages_(pages), how_(run.plan_.PageOutputFor(run.output)) {
  how_.quality = run.plan_.JpegQuality();  // of a JPEG page turned or resized, written again
}

template <class T>
T ConvertRun::PageWriter::Await(std::future<T>& work) const {
  while (work.wait_for(kPumpInterval) != std::future_status::ready) run_.ctx_.sys.ui.doEvents();
  return work.get();
}

void ConvertRun::PageWriter::WriteAll() {
  const OutputChoices& output = run_.output;
  keptBitmaps_ = run_.methods_.chosen().bitmapDepth != 0;
  const std::string handedOver = output.look.transparent ? "*.png"
                                 : keptBitmaps_          ? "*.bmp"
                                 : output.lossless       ? "*.p?m"
                                                         : "*.jpg";
  g_.step(146, [&] {
    temp_ = run_.ctx_.sys.env.tempFolder();
    names_ = ListFolderFiles(run_.ctx_, temp_, handedOver);
  });
  if (g_.test(148, [&] { return names_.empty(); })) return;

  const int count = static_cast<int>(names_.size());
  // A kept JPEG, or a bitmap the renderer wrote as the run would, is not decoded at all. A
  // page to turn or resize is read whole.
  shape_ = PagePlan::ShapeFor(output);
  const bool shaped = shape_ != PageShape{};
  streamed_ = how_.format == ImageFormat::Bmp && how_.depth == kDepthAsItComes && !output.lossless && !output.multipage &&
              !keptBitmaps_ && !shaped && !output.look.transparent;
  keepFile_ = (how_.format == ImageFormat::Jpeg && !shaped) || keptBitmaps_;
  // A page on a transparent ground comes as a PNG with its alpha channel, read whole.
  rowByRow_ = how_.depth != kSmallestDepth && !shaped && !output.look.transparent;
  decoding_.resize(static_cast<std::size_t>(count) + 1);
  DecodeAhead(0);

  ImageArray& holders = run_.c_.pagePictures;
  for (int j = 1; j <= count; ++j) {  // 150
    if (run_.stopping_) {  // the page being written is done: the rest of this file's pages go unconverted
      run_.DropPages(temp_, names_, j, [this](int k) { return Converted(k); });
      break;
    }
    if (g_.test(152, [&] { return !Converted(j); })) continue;
    std::string image, target;
    g_.step(154, [&] { image = temp_ + kSep + names_[j - 1]; });
    if (j > 1) g_.step(156, [&] {
      holders.load(j - 1);
      holders_.push_back(j - 1);
    });
    if (!keepFile_) g_.step(158, [&] { holders[j - 1].picture = Await(decoding_[j]); });
    g_.step(160, [&] { target = run_.c_.outputFolder.text(); });
    if (g_.test(162, [&] { return run_.c_.intoOutputFolder.value(); }))
      g_.step(164, [&] { target = Target(j); });
    else if (g_.test(166, [&] { return run_.c_.besideSource.value(); }))
      g_.step(168, [&] { target = Target(j); });
    g_.step(170, [&] { WritePage(j, image, target); });
    // Nothing reads a page after its bitmap is written: let it go now, not at the end of the
    // file (a page never moved into place takes its hidden file with it).
    if (holders.has(j - 1)) holders[j - 1].picture.reset();
    DecodeAhead(j);
    g_.step(172, [&] { DeleteFileQuietly(run_.ctx_, image); });  // the page's own name, '*' or '?' and all
    run_.ShowProgress(file_, static_cast<double>(j) / count);
  }
  CloseBook();
  for (int index : holders_) g_.step(176, [&] { holders.unload(index); });
  if (renamed_ > 0) run_.ReportRenamed(pdf_, renamed_, firstRenamed_);
}

bool ConvertRun::PageWriter::Converted(int j) const {
  const std::string& name = names_[j - 1];
  return name.front() != '~' || name.starts_with(NameStem(pdf_));
}

std::string ConvertRun::PageWriter::Target(int j) const {
  const std::string& name = names_[j - 1];
  if (!run_.choices_.names && !run_.output.mirrorFolders)
    return run_.Destination(pdf_, FileNameOnly(StripExtension(name)) + FormatExtension(how_.format));
  const std::map<std::string, int>& numbers = run_.methods_.pageNumbers();
  const auto number = numbers.find(name);
  const int page = number == numbers.end() ? j : number->second;
  return CollapseBackslashes(run_.OutputFolder(pdf_, false) + run_.OutputName(pdf_, name, page, pages_.count));
}

void ConvertRun::PageWriter::DecodeAhead(int j) {
  if (keepFile_) return;
  const int count = static_cast<int>(names_.size());
  for (int next = j + 1, started = 0; next <= count && started < kPagesAhead; ++next) {
    if (!Converted(next)) continue;
    ++started;
    if (decoding_[next].valid()) continue;
    decoding_[next] = std::async(std::launch::async, &PageWriter::Decode, this, temp_ + kSep + names_[next - 1],
                                 Target(next), HandedOverDpi());
  }
}

int ConvertRun::PageWriter::HandedOverDpi() const {
  const double fitted = run_.methods_.chosen().fitDpi;
  return fitted > 0 ? static_cast<int>(std::lround(fitted)) : run_.plan_.RenderedDpi(run_.output);
}

Picture ConvertRun::PageWriter::Decode(const std::string& image, const std::string& target, int dpi) const {
  Pictures& pictures = run_.ctx_.sys.pictures;
  if (streamed_) return pictures.loadJpegBeside(image, target, dpi);
  if (rowByRow_ && run_.output.multipage) return pictures.pageToRead(image, dpi);
  if (rowByRow_) return pictures.loadPageBeside(image, target, how_, dpi);
  if (shape_ != PageShape{}) return pictures.loadShapedPage(image, shape_, dpi);
  Picture page = pictures.loadPage(image);
  if (page->dotsPerInch != 0 || dpi == 0) return page;
  // A page image that does not say its resolution (a portable pixmap) has the one asked for.
  auto told = std::make_shared<Bitmap>(*page);
  told->dotsPerInch = dpi;
  return told;
}

void ConvertRun::PageWriter::WritePage(int j, const std::string& image, const std::string& target) {
  const ImageBox& holder = run_.c_.pagePictures[j - 1];
  // A page that could not be decoded has nothing to write: its failure was reported.
  if (!keepFile_ && !holder.picture) return;
  const OutputChoices& output = run_.output;
  if (output.multipage) return AddToBook(*holder.picture);
  if (output.mirrorFolders) run_.OutputFolder(pdf_, true);
  const std::string placed = run_.Placed(target);
  if (placed.empty()) return;  // there before, and kept
  if (streamed_)
    run_.ctx_.sys.pictures.saveBmp(*holder.picture, placed);
  else if (keepFile_)
    run_.ctx_.sys.files.moveFile(image, placed);
  else
    run_.ctx_.sys.pictures.savePage(*holder.picture, placed, how_);
  run_.Wrote(placed);
  ++run_.pagesWritten_;
  // Another name asked for by the choices is no surprise to report.
  if (placed != target && output.existing != ExistingFiles::KeepBoth && renamed_++ == 0) firstRenamed_ = placed;
  if (run_.watcher.pageWritten) run_.watcher.pageWritten(pdf_, placed, 1);
}

void ConvertRun::PageWriter::AddToBook(const Bitmap& page) {
  if (bookFailed_) return;
  bookFailed_ = true;  // until the page is in
  if (!book_) {
    bookFile_ = run_.Placed(CollapseBackslashes(run_.OutputFolder(pdf_, true) + run_.BookName(pdf_, pages_.count)));
    if (bookFile_.empty()) return;  // there before, and kept
    book_ = run_.ctx_.sys.pictures.openBook(bookFile_, how_);
  }
  std::future<void> adding = std::async(std::launch::async, [&] { book_->add(page); });
  Await(adding);
  bookFailed_ = false;
  ++bookPages_;
}

void ConvertRun::PageWriter::CloseBook() {
  if (book_ && !bookFailed_ && !run_.stopping_) g_.step(174, [&] {
    book_->close();
    run_.Wrote(bookFile_);
    run_.pagesWritten_ += bookPages_;
    if (run_.watcher.pageWritten) run_.watcher.pageWritten(pdf_, bookFile_, bookPages_);
  });
  book_.reset();  // a book not closed leaves nothing
}

}  // namespace rastelle
