// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/PdfMethods.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "base/Conversions.h"
#include "base/Errors.h"
#include "base/FileNames.h"
#include "base/PathSeparator.h"
#include "output/NameGroups.h"
#include "platform/Components.h"
#include "platform/ConverterHints.h"
#include "platform/Environment.h"
#include "platform/Files.h"
#include "platform/Shell.h"
#include "platform/Ui.h"
#include "protocol/ConverterReport.h"
#include "protocol/Passwords.h"
#include "support/ErrorReport.h"
#include "support/FileHelpers.h"
#include "support/Launch.h"
#include "support/Locations.h"
#include "support/Messages.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

constexpr const char* kCurrentPdf = "current.pdf";
constexpr int kHidden = 0;

bool Exists(Context& ctx, const std::string& path) { return !ctx.sys.files.dirLookup(path, false).empty(); }

// Polls every 100 ms, letting the window work, while the condition holds; false when the
// limit ran out first.
template <class Condition>
bool PollWhile(Context& ctx, Condition condition, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    ctx.sys.ui.doEvents();
    ctx.sys.ui.sleepMs(kPollMs);
  }
  return true;
}

}  // namespace

namespace {

// Ghostscript's arguments for the choices beyond its own, each with a blank before it.
std::string GhostscriptChoices(const RenderChoices& choices) {
  std::string args;
  if (choices.smooth) args += " -dTextAlphaBits=4 -dGraphicsAlphaBits=4";
  for (const char* box : GhostscriptBoxArguments(choices.look.box)) args += std::string(" ") + box;
  if (!choices.pages.empty()) {
    args += " -sPageList=";
    for (std::size_t i = 0; i < choices.pages.size(); ++i) args += (i ? "," : "") + std::to_string(choices.pages[i]);
  }
  return args;
}

// The argument file of the password, before the document's name: the pipe the batch is handed.
std::string PasswordArgument(const RenderChoices& choices) {
  return choices.password.empty() ? std::string() : std::string(" @/dev/fd/%") + kPasswordFdVariable + "%";
}

double BatchResolution(const RenderChoices& choices) { return RenderDpi(choices, kBatchResolution); }

// A resolution as Ghostscript takes it: a whole number as such, else to a millionth.
std::string DpiText(double dpi) {
  char text[32];
  std::snprintf(text, sizeof text, "%.10g", std::round(dpi * 1e6) / 1e6);
  return text;
}

// The page tool's arguments that have it write the bitmaps to keep, each with a blank after it.
std::string ThresholdBitmap(const RenderChoices& choices) {
  if (choices.bitmapDepth == 0) return {};
  return "--bmp " + std::to_string(choices.bitmapDepth) + " --resolution " +
         std::to_string(std::lround(BatchResolution(choices))) + " ";
}

}  // namespace

std::string LosslessExtension(MethodKind method) { return method == MethodKind::BlackWhite ? ".pbm" : ".ppm"; }

double RenderDpi(const RenderChoices& choices, double own) {
  if (choices.fitDpi > 0) return choices.fitDpi;
  return choices.resolution > 0 ? choices.resolution : own;
}

std::string PageImageExtension(MethodKind method, const RenderChoices& choices) {
  if (choices.look.transparent) return ".png";
  if (choices.bitmapDepth != 0) return ".bmp";
  return choices.lossless ? LosslessExtension(method) : ".jpg";
}

namespace {

// What follows a document's name stem in its page images, `number` the page's.
std::string PageImageTail(MethodKind method, const std::string& number) {
  switch (method) {
    case MethodKind::Acrobat:
      return "_Page_" + number;
    case MethodKind::GflAx:
      return number;
    case MethodKind::Ghostscript:
    case MethodKind::BlackWhite:
      break;
  }
  return "-" + number;
}

}  // namespace

std::string PageImageOf(MethodKind method, const std::string& stem, int page, const std::string& extension) {
  const bool batch = method == MethodKind::Ghostscript || method == MethodKind::BlackWhite;
  const std::string number = batch ? FormatDash000(page).substr(1) : std::to_string(page);
  return FitName(stem, PageImageTail(method, number) + extension);
}

std::string PageImagePattern(MethodKind method, const std::string& stem) {
  return stem + PageImageTail(method, std::string(1, kAnyNumber));
}

std::string GhostscriptBatch(int quality, const RenderChoices& choices) {
  std::string device = "-sDEVICE=jpeg -dJPEGQ=" + std::to_string(quality);
  if (choices.lossless) device = choices.bitmapDepth == 24 ? "-sDEVICE=bmp16m" : "-sDEVICE=ppmraw";
  if (choices.look.transparent) device = "-sDEVICE=pngalpha";
  return "gswin32c -dBATCH -dNOPAUSE " + device + GhostscriptChoices(choices) + " -sOutputFile=current-%%03d" +
         PageImageExtension(MethodKind::Ghostscript, choices) + " -r" + DpiText(BatchResolution(choices)) +
         PasswordArgument(choices) + " current.pdf \r\ndel current.PDF";
}

namespace {

// Ghostscript's own black and white, as the page tool cuts a grey page: the page device maps
// grey below the middle to black and the rest to white, and a one-pixel threshold screen
// takes for black what Ghostscript's sampled map leaves between the two, so a 1-bit page has
// no dither pattern and the very pixels of the grey page cut at 128.
constexpr const char* kBlackOrWhite =
    " -c \"1 dict dup /Install {{0.5 lt {0} {1} ifelse} settransfer 4 dict dup /HalftoneType 3 put"
    " dup /Width 1 put dup /Height 1 put dup /Thresholds 1 string dup 0 255 put put sethalftone} put"
    " setpagedevice\" -f";

// Lossless pages of black and white only come from Ghostscript drawing them so; smoothed
// edges are grey first, and the page tool cuts them at the middle.
bool GhostscriptDrawsBits(const RenderChoices& choices) { return choices.lossless && !choices.smooth; }

std::string BlackWhitePages(const RenderChoices& choices) {
  const std::string resolution = " -r" + DpiText(BatchResolution(choices)) + GhostscriptChoices(choices);
  if (GhostscriptDrawsBits(choices)) {
    const std::string extension = PageImageExtension(MethodKind::BlackWhite, choices);
    return std::string("gswin32c -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=") +
           (choices.bitmapDepth == 1 ? "bmpmono" : "pbmraw") + resolution + " -sOutputFile=current/page-%%04d" +
           extension + kBlackOrWhite + PasswordArgument(choices) + " current.pdf";
  }
  return "gswin32c -q -dBATCH -dNOPAUSE -dSAFER -sDEVICE=pgmraw" + resolution + " -sOutputFile=current/page-%%04d.pgm" +
         PasswordArgument(choices) + " current.pdf\r\nthreshold " + (choices.lossless ? "--lossless " : "") +
         ThresholdBitmap(choices) + "current";
}

}  // namespace

std::string BlackWhiteBatch(const RenderChoices& choices) {
  return "@echo off\r\nmd current\r\n" + BlackWhitePages(choices) + "\r\ndel current.pdf";
}

PdfMethods::BatchPassword::BatchPassword(Context& ctx, const std::string& password) : ctx_(ctx) {
  if (password.empty()) return;
  if (!GhostscriptTakesPassword(password)) Raise(Err::InvalidCall, kUnquotablePassword);
  ctx_.sys.shell.handBatchesPassword(PasswordArgumentText(password));
}

PdfMethods::BatchPassword::~BatchPassword() { ctx_.sys.shell.handBatchesPassword({}); }

void PdfMethods::NoteExportedPages(const std::string& stem) {
  static constexpr std::string_view kPageMark = "_Page_";
  const std::string pattern = FitName(stem, "_Page_*" + PageImageExtension(MethodKind::Acrobat, choices_));
  for (const std::string& name : ListFolderFiles(ctx_, Temp(""), pattern)) {
    const std::size_t mark = name.rfind(kPageMark);
    const int page = mark == std::string::npos ? 0 : std::atoi(name.c_str() + mark + kPageMark.size());
    if (page > 0) pageNumbers_[name] = page;
  }
}

std::string PdfMethods::PageImage(const std::string& name, int page) {
  pageNumbers_[name] = page;
  return Temp(name);
}

int PlaceInName(const std::string& name) {
  const std::size_t dash = name.rfind('-'), dot = name.rfind('.');
  if (dash == std::string::npos || dot == std::string::npos || dot <= dash + 1) return 0;
  const std::optional<int> place = ParseWhole<int>(name.substr(dash + 1, dot - dash - 1));
  return place && *place > 0 ? *place : 0;
}

bool GhostscriptTakesPassword(const std::string& password) {
  // A backslash that ends the password, or comes before a quote, would change what it says.
  return !password.ends_with('\\') && password.find("\\\"") == std::string::npos;
}

std::string PdfMethods::Temp(const std::string& name) const { return ctx_.sys.env.tempFolder() + kSep + name; }
std::string PdfMethods::ProgramFile(const std::string& name) const {
  return ctx_.sys.env.programFolder() + kSep + name;
}

void PdfMethods::WaitForArrival(const std::string& path) {
  if (!PollWhile(ctx_, [&] { return !Exists(ctx_, path); }, limits.copyArrival))
    Raise(Err::ConverterNoAnswer, "The copy " + path + " did not arrive within " + DurationText(limits.copyArrival));
}

void PdfMethods::WaitForRemoval(const std::string& path) {
  // A converter that could not start will never remove the file: say why at once.
  if (ctx_.err.number != 0 && Exists(ctx_, path))
    throw Failure(ctx_.err.number, "The converter could not be started: " + ctx_.err.description);
  if (!PollWhile(ctx_, [&] { return Exists(ctx_, path); }, limits.batchFinish))
    Raise(Err::ConverterNoAnswer, "The converter ended without removing " + path);
}

void PdfMethods::RaiseConverterFailure(const std::string& work, const std::string& pdf) {
  const std::string report = work + kSep + kConverterFailureFile;
  if (!Exists(ctx_, report)) return;
  std::string reason = ctx_.sys.files.readFile(report);
  ctx_.sys.files.deleteFile(report);
  while (!reason.empty() && (reason.back() == '\n' || reason.back() == '\r')) reason.pop_back();
  for (std::size_t at; (at = reason.find('\n')) != std::string::npos;) reason.replace(at, 1, "; ");
  if (reason.empty()) return;  // a reason that could not be written, on a full disk
  Raise(Err::ConverterFailed, FileNameOnly(pdf) + ": " + reason);
}

void PdfMethods::ExpectNext(const std::string& pdf) {
  if (lastConverter_.empty() || !ctx_.sys.hints) return;
  try {
    // The converter works in its own folder: a relative name would name another file there.
    ctx_.sys.hints->tellNextDocument(lastConverter_, pdf.empty() ? pdf : ctx_.sys.files.absolutePath(pdf));
  } catch (const Failure&) {
  }
}

void PdfMethods::StartConverterAhead(const std::string& work) {
  if (ctx_.sys.hints) ctx_.sys.hints->startConverterAhead(work);
}

void PdfMethods::DeleteListed(const std::string& folder, const std::string& pattern) {
  for (const std::string& name : ListFolderFiles(ctx_, folder, pattern)) DeleteFileQuietly(ctx_, folder + name);
}

std::string PdfMethods::PrepareWorkFolder(Guard& g, const std::string& folderName, const std::string& pdf,
                                          const std::function<void()>& leftovers) {
  std::shared_ptr<FileSystemObject> fso;
  std::string stem;
  const std::string current = Temp(folderName) + kSep + kCurrentPdf;
  g.step(100, [&] { fso = CreateObject<FileSystemObject>(ctx_.sys.components, FileSystemObject::kProgId); });
  g.step(102, [&] { Use(fso).CopyFolder(ProgramFile(folderName), Temp(folderName)); });
  StartConverterAhead(Temp(folderName));
  g.step(104, [&] { stem = NameStem(pdf); });
  g.step(106, [&] { Hourglass(); });
  g.step(108, [&] {
    DeleteFilesQuietly(ctx_, current);
    // Pages and reasons of a call that was cut short would pass for those of this PDF.
    DeleteFilesQuietly(ctx_, Temp(folderName) + kSep + kConverterFailureFile);
    leftovers();
  });
  g.step(110, [&] { Hourglass(); });
  bool copied = false;
  g.step(112, [&] {
    ctx_.sys.files.copyFile(pdf, current);
    copied = true;
  });
  // A copy that failed was reported and will not arrive: no waiting for it.
  g.step(114, [&] {
    if (copied) WaitForArrival(current);
  });
  return stem;
}

void PdfMethods::HandOver(Guard& g, const HandOverLines& lines, MethodKind kind, const std::string& folder,
                          const std::vector<std::string>& names, const std::string& stem) {
  const int count = static_cast<int>(names.size());
  // The pages chosen come in their order; each keeps its own number.
  auto pageOf = [&](int i) { return i <= static_cast<int>(choices_.pages.size()) ? choices_.pages[i - 1] : i; };
  // A page the converter could not draw leaves a gap in the numbers of the files.
  auto placeOf = [&](int i) {
    const int place = PlaceInName(names[i - 1]);
    return place > 0 ? place : i;
  };
  auto handOver = [&](int i) {
    ctx_.JpgCreated = true;
    // Moved, not copied: a long document's pages are held once, not twice, in the work folder.
    const int page = pageOf(placeOf(i));
    const std::string image = PageImageOf(kind, stem, page, PageImageExtension(kind, choices_));
    ctx_.sys.files.moveFile(folder + names[i - 1], PageImage(image, page));
  };
  if (!choices_.pages.empty()) {  // the pages chosen, and no others
    for (int i = 1; i <= count; ++i) g.step(lines.eachPage, [&] { handOver(i); });
    return;
  }
  if (g.test(lines.firstPageOnly, [&] { return c_.firstPageOnly.value() == 1; })) {
    int first = 1;
    while (first <= count && placeOf(first) != 1) ++first;
    if (g.test(lines.anyPage, [&] { return first <= count; })) g.step(lines.firstPage, [&] { handOver(first); });
    return;
  }
  if (lines.clear) g.step(lines.clear, [&] { ctx_.JpgCreated = false; });
  for (int i = 1; i <= count; ++i) g.step(lines.eachPage, [&] { handOver(i); });
}

void PdfMethods::PDF_To_BMP_GS(const std::string& pdf) {
  pageNumbers_.clear();
  Guard g(ctx_, location::kGhostscript);
  std::string batch;
  std::vector<std::string> names;
  const std::string work = Temp("ps");
  const std::string current = work + kSep + kCurrentPdf;
  const std::string batchFile = work + kSep + "pdf2tiff.bat";
  lastConverter_ = work;

  const std::string pages = "current*" + PageImageExtension(MethodKind::Ghostscript, choices_);
  const std::string stem = PrepareWorkFolder(g, "ps", pdf, [&] {
    for (const char* extension : {".jpg", ".ppm", ".bmp", ".png"})
      DeleteListed(work + kSep, std::string("current*") + extension);
  });
  if (g.test(120, [&] { return Exists(ctx_, batchFile); })) g.step(122, [&] { DeleteFilesQuietly(ctx_, batchFile); });
  g.step(124, [&] { batch = GhostscriptBatch(c_.quality.value(), choices_); });
  g.step(126, [&] { WriteTextFile(ctx_, batchFile, batch); });
  g.step(128, [&] {
    {
      const BatchPassword handed(ctx_, choices_.password);
      ShellAndWait(ctx_, "\"" + batchFile + "\"", kHidden, work + kSep, limits.renderer);
    }
    RaiseConverterFailure(work, pdf);
  });
  g.step(130, [&] { Hourglass(); });
  g.step(132, [&] { WaitForRemoval(current); });
  g.step(138, [&] { names = ListFolderFiles(ctx_, work + kSep, pages); });
  g.step(140, [&] { Hourglass(); });
  g.step(142, [&] { ctx_.JpgCreated = false; });
  HandOver(g, {144, 146, 148, 0, 152}, MethodKind::Ghostscript, work + kSep, names, stem);
  g.step(158, [&] { Hourglass(); });
  g.step(160, [&] { DeleteListed(work + kSep, pages); });
  g.step(168, [&] { DefaultPointer(); });
}

void PdfMethods::PDF_To_BMP_BW(const std::string& pdf) {
  pageNumbers_.clear();
  Guard g(ctx_, location::kBlackWhite);
  std::vector<std::string> names;
  const std::string work = Temp("bw");
  const std::string current = work + kSep + kCurrentPdf;
  const std::string pages = work + kSep + "current" + kSep;
  lastConverter_ = work;

  const std::string stem = PrepareWorkFolder(g, "bw", pdf, [&] {
    DeleteListed(pages, "*");
    try {
      ctx_.sys.files.removeFolder(pages);
    } catch (const Failure&) {
    }
  });
  g.step(120, [&] {
    if (choices_ != RenderChoices{}) WriteTextFile(ctx_, work + kSep + "convert.bat", BlackWhiteBatch(choices_));
    {
      const BatchPassword handed(ctx_, choices_.password);
      ShellAndWait(ctx_, "\"" + work + kSep + "convert.bat\"", kHidden, work + kSep, limits.renderer);
    }
    RaiseConverterFailure(work, pdf);
  });
  g.step(122, [&] { Hourglass(); });
  g.step(124, [&] { WaitForRemoval(current); });
  const std::string images = "*" + PageImageExtension(MethodKind::BlackWhite, choices_);
  g.step(130, [&] { names = ListFolderFiles(ctx_, pages, images); });
  g.step(132, [&] { Hourglass(); });
  HandOver(g, {134, 136, 138, 140, 144}, MethodKind::BlackWhite, pages, names, stem);
  g.step(150, [&] { Hourglass(); });
  g.step(152, [&] { DeleteListed(pages, images); });
  g.step(160, [&] { ctx_.sys.files.removeFolder(pages); });
  g.step(162, [&] { DefaultPointer(); });
}

void PdfMethods::PDF_To_BMP_Acro(const std::string& pdf) {
  pageNumbers_.clear();
  notOpened_.clear();
  Guard g(ctx_, location::kAcrobat);
  lastConverter_.clear();
  std::string stem;
  std::shared_ptr<AcroAppObject> app;
  std::shared_ptr<AcroPDDocObject> document;
  std::shared_ptr<AcroJSObject> script;
  g.step(100, [&] { stem = NameStem(pdf); });
  g.step(102, [&] { app = CreateObject<AcroAppObject>(ctx_.sys.components, AcroAppObject::kProgId); });
  g.step(104, [&] { document = CreateObject<AcroPDDocObject>(ctx_.sys.components, AcroPDDocObject::kProgId); });
  if (document) document->usePassword(choices_.password);
  const bool opened = g.test(106, [&] { return Use(document).Open(pdf); });
  if (!opened && document && IsPasswordFailure(document->openFailure())) notOpened_ = document->openFailure();
  if (opened) {
    g.step(108, [&] { script = Use(document).GetJSObject(); });
    if (script) {
      script->choosePages(RenderDpi(choices_, 0), choices_.pages, choices_.lossless);
      script->chooseLook(choices_.look);
    }
    g.step(110, [&] {
      Use(script).SaveAs(Temp(stem + ".jpg"), "com.adobe.acrobat.jpeg");
      NoteExportedPages(stem);
    });
    g.step(112, [&] { Use(document).Close(); });
    g.step(114, [&] { ctx_.JpgCreated = true; });
  }
  g.step(116, [&] { Use(app).Exit(); });
}

void PdfMethods::PDF_To_BMP_GFAX(const std::string& pdf) {
  pageNumbers_.clear();
  Guard g(ctx_, location::kGflAx);
  lastConverter_.clear();
  std::shared_ptr<GflAxObject> gflax;
  std::string stem;
  int pages = 0;  // after a count that does not fit, no page is converted
  g.step(100, [&] { gflax = CreateObject<GflAxObject>(ctx_.sys.components, GflAxObject::kProgId); });
  g.step(102, [&] { stem = NameStem(pdf); });
  if (gflax) {
    gflax->usePassword(choices_.password);
    gflax->chooseLook(choices_.look);
  }
  g.step(106, [&] { pages = RoundToInt16(LeadingNumber(c_.gflaxPageCount.text())); });
  // The pages chosen, or the first so many.
  const std::vector<int>& chosen = choices_.pages;
  if (!chosen.empty()) pages = static_cast<int>(chosen.size());
  if (gflax) gflax->expectLastPage(chosen.empty() ? pages : chosen.back());  // nothing after it is rendered ahead
  for (int k = 1; k <= pages; ++k) {
    const int i = chosen.empty() ? k : chosen[k - 1];
    g.step(108, [&] {
      Use(gflax).setEpsDpi(choices_.fitDpi > 0 ? choices_.fitDpi : LeadingNumber(c_.gflaxResolution.text()));
    });
    g.step(110, [&] { Use(gflax).setPage(static_cast<std::int16_t>(i)); });
    bool loaded = false;
    g.step(112, [&] {
      Use(gflax).LoadBitmap(pdf);
      loaded = true;
    });
    // The first page past the end ends the document, and so does a document that cannot be
    // read at all: one report, not one per page counted.
    if (!loaded && gflax && (gflax->documentPages() == 0 || i > gflax->documentPages())) break;
    g.step(114, [&] { Use(gflax).setSaveformat(1); });
    g.step(116, [&] { Use(gflax).setSaveJPEGQuality(c_.quality.value()); });
    g.step(118, [&] {
      const std::string extension = PageImageExtension(MethodKind::GflAx, choices_);
      Use(gflax).saveBitmap(PageImage(PageImageOf(MethodKind::GflAx, stem, i, extension), i));
    });
    if (!gflax) break;  // without the object every page would fail the same way
  }
  g.step(120, [&] { gflax.reset(); });
  g.step(122, [&] { ctx_.JpgCreated = true; });
}

}  // namespace rastelle
