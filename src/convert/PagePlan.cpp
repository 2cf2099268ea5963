// SPDX-License-Identifier: GPL-3.0-or-later
#include "convert/PagePlan.h"

#include <algorithm>
#include <map>

#include "base/Conversions.h"
#include "base/Errors.h"
#include "base/FileNames.h"
#include "base/PathSeparator.h"
#include "output/NameGroups.h"
#include "output/PageRange.h"
#include "platform/Components.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// Turns the window's controls (held in c_, only ever read) and a run's OutputChoices into
// decisions made before drawing: the method, its pages, resolution, JPEG quality, page box and
// kept bitmap depth, and each page's folder and file name. Method() is the root, since nearly
// every member branches on it. Names are built in a chain: TemplateOf yields the parsed template,
// or none when the choice is empty, and its error text goes unused. NameFor or BookNameFor build
// the name from it, and PageFileFor joins that name to OutputFolderFor. NamePattern and NamesKey
// give the same names with the page number left open.
std::optional<NameTemplate> TemplateOf(const OutputChoices& choices) {
  std::string error;
  return choices.nameTemplate.empty() ? std::nullopt : NameTemplate::Parse(choices.nameTemplate, error);
}

}  // namespace

MethodKind PagePlan::Method() const {
  // When more than one method flag is set, the earlier check wins: Ghostscript, then
  // black-and-white, then GflAx, with Acrobat when none is set.
  if (c_.ghostscriptMethod.value()) return MethodKind::Ghostscript;
  if (c_.blackWhiteMethod.value()) return MethodKind::BlackWhite;
  if (c_.gflaxMethod.value()) return MethodKind::GflAx;
  return MethodKind::Acrobat;
}

std::string PagePlan::MethodName() const {
  static const std::map<MethodKind, std::string> kNames = {{MethodKind::Acrobat, "acrobat"},
                                                           {MethodKind::Ghostscript, "ghostscript"},
                                                           {MethodKind::BlackWhite, "bw"},
                                                           {MethodKind::GflAx, "gflax"}};
  return kNames.at(Method());
}

std::vector<int> PagePlan::MethodPages(int count) const {
  int last = count;
  const MethodKind method = Method();
  // The first-page-only choice limits only the two batch methods: a count of 5 gives [1], and a
  // count of 0 gives none.
  if ((method == MethodKind::Ghostscript || method == MethodKind::BlackWhite) && c_.firstPageOnly.value() == 1)
    last = std::min(count, 1);
  if (method == MethodKind::GflAx) {
    try {
      // The GflAx count field, read through LeadingNumber and RoundToInt16, caps the pages:
      // negative becomes 0 and it never exceeds count, so a field giving 3 on a 10-page document
      // yields pages 1 to 3.
      last = std::min(count, std::max(0, int{RoundToInt16(LeadingNumber(c_.gflaxPageCount.text()))}));
    } catch (const Failure&) {
      last = 0;  // a count that does not fit converts nothing, as the method will say
    }
  }
  std::vector<int> pages;
  for (int page = 1; page <= last; ++page) pages.push_back(page);
  return pages;
}

std::vector<int> PagePlan::PagesFor(const OutputChoices& choices, int count) const {
  std::string error;
  // A page range that is given and parses takes precedence; an empty or unparsable one falls back
  // to the method's own pages.
  if (const auto range = choices.pageRange.empty() ? std::nullopt : PageRange::Parse(choices.pageRange, error))
    return range->pagesOf(count);
  return MethodPages(count);
}

int PagePlan::DpiFor(const OutputChoices& choices) const {
  // For Acrobat, a resolution of 0 is reported as the export constant, where RenderedDpi would
  // return 0.
  if (Method() == MethodKind::Acrobat)
    return choices.resolution ? choices.resolution : static_cast<int>(AcroJSObject::kExportDpi);
  return RenderedDpi(choices);
}

int PagePlan::RenderedDpi(const OutputChoices& choices) const {
  switch (Method()) {
    case MethodKind::GflAx:
      try {
        // GflAx takes its resolution from its own field, ignoring choices.resolution; text that
        // throws gives 0.
        return static_cast<int>(LeadingNumber(c_.gflaxResolution.text()));
      } catch (const Failure&) {
        return 0;
      }
    case MethodKind::Acrobat:
      return choices.resolution;  // 0: the component's own, which it does not tell
    case MethodKind::Ghostscript:
    case MethodKind::BlackWhite:
      break;
  }
  // The batch methods draw at kBatchResolution when the choices give 0.
  return choices.resolution ? choices.resolution : kBatchResolution;
}

int PagePlan::JpegQuality() const {
  return Method() == MethodKind::Acrobat ? AcroJSObject::kExportQuality : c_.quality.value();
}

PageOutput PagePlan::PageOutputFor(const OutputChoices& choices) const {
  PageOutput how = choices.page;
  if (Method() == MethodKind::BlackWhite) how.oneBit = OneBit::Threshold;
  return how;
}

PageBox PagePlan::DrawnBox(const OutputChoices& choices) const {
  if (choices.look.box != PageBox::AsDrawn) return choices.look.box;
  const MethodKind method = Method();
  return method == MethodKind::Ghostscript || method == MethodKind::BlackWhite ? PageBox::Media : PageBox::Crop;
}

double PagePlan::FitDpi(const OutputChoices& choices, std::pair<double, double> points) {
  // Written as !(x > 0) so that zero, negative and NaN page sizes all give 0.
  if (!choices.fit || !(points.first > 0) || !(points.second > 0)) return 0;
  // A quarter turn swaps the box: for a fit of 800×600 and a page of 612×792 points, no turn gives
  // 72·min(800/612, 600/792) ≈ 54.5; a 90° turn gives 72·min(600/612, 800/792) ≈ 70.6, each then
  // clamped.
  const bool across = choices.turn == 90 || choices.turn == 270;
  const double width = across ? choices.fit.height : choices.fit.width;
  const double height = across ? choices.fit.width : choices.fit.height;
  const double dpi = 72 * std::min(width / points.first, height / points.second);
  // A page larger than a renderer may draw it is drawn at the most and made larger after; a
  // thumbnail smaller than Ghostscript draws a page is drawn at the least and made smaller.
  return std::clamp<double>(dpi, kMinResolution, kMaxResolution);
}

PageShape PagePlan::ShapeFor(const OutputChoices& choices) { return {choices.turn, choices.fit.width, choices.fit.height}; }

int PagePlan::KeptBitmapDepth(const OutputChoices& choices, bool ownBatch) const {
  const int depth = choices.page.depth;
  // A page to turn or resize is read whole and written so: nothing to keep as the renderer wrote it.
  if (choices.page.format != ImageFormat::Bmp || choices.multipage || ShapeFor(choices) != PageShape{}) return 0;
  switch (Method()) {
    case MethodKind::Ghostscript:
      // Ghostscript keeps its bitmaps only for lossless pages at depth 24 or as they come.
      return choices.lossless && (depth == kDepthAsItComes || depth == 24) ? 24 : 0;
    case MethodKind::BlackWhite:
      if (choices.lossless) return depth == kDepthAsItComes || depth == 1 ? 1 : 0;
      // The program folder's converter hands over JPEG pages; the bitmaps are their pixels.
      return depth == 8 || (depth == kDepthAsItComes && ownBatch) ? 8 : 0;
    case MethodKind::GflAx:
    case MethodKind::Acrobat:
      break;
  }
  return 0;
}

std::vector<std::string> PagePlan::OutputFolders(bool mirror, const std::string& pdf) const {
  // Beside the source, the document's own folder is the only one, whatever `mirror` says.
  if (c_.besideSource.value()) return {FolderOnly(pdf)};
  std::vector<std::string> folders{c_.outputFolder.text() + kSep};
  if (!mirror || !foundIn) return folders;
  for (const std::string& part : SplitText(foundIn(pdf), kSep))
    if (!part.empty()) folders.push_back(folders.back() + part + kSep);
  return folders;
}

std::string PagePlan::OutputFolderFor(bool mirror, const std::string& pdf) const {
  return OutputFolders(mirror, pdf).back();
}

std::string PagePlan::NameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf,
                              const std::string& image, int page, int pages) const {
  const std::string extension = FormatExtension(format);
  // Without a template, the page image's own file name is kept, with its extension replaced by the
  // format's.
  if (!names) return FileNameOnly(StripExtension(image)) + extension;
  return FitName(names->expand({NameStem(pdf), page, pages, MethodName()}), extension);
}

std::string PagePlan::BookNameFor(const NameTemplate* names, ImageFormat format, const std::string& pdf,
                                  int pages) const {
  // A shared file is named as the template names page 1.
  const std::string book = names ? names->expand({NameStem(pdf), 1, pages, MethodName()}) : NameStem(pdf);
  return FitName(book, FormatExtension(format));
}

std::string PagePlan::PageFileFor(const OutputChoices& choices, const std::string& pdf, int page, int pages) const {
  const auto names = TemplateOf(choices);
  const std::string folder = OutputFolderFor(choices.mirrorFolders, pdf);
  if (choices.multipage)
    return CollapseBackslashes(folder + BookNameFor(names ? &*names : nullptr, choices.page.format, pdf, pages));
  // The name the method gives this page's image, so an untemplated name matches what the renderer
  // wrote.
  const std::string image = PageImageOf(Method(), NameStem(pdf), page);
  return CollapseBackslashes(folder + NameFor(names ? &*names : nullptr, choices.page.format, pdf, image, page, pages));
}

std::string PagePlan::NamePattern(const OutputChoices& choices, const std::string& pdf) const {
  const auto names = TemplateOf(choices);
  const std::string stem = NameStem(pdf);
  if (names) return names->pattern(stem, MethodName());
  return choices.multipage ? stem : PageImagePattern(Method(), stem);
}

std::string PagePlan::NamesKey(const OutputChoices& choices, const std::string& pdf, bool anywhere) const {
  const std::string pattern = NamePattern(choices, pdf);
  std::string folder;
  if (!c_.besideSource.value()) {
    folder = OutputFolderFor(choices.mirrorFolders, pdf);
    // Cuts the output folder and one separator, leaving only the mirrored part; min keeps the cut
    // within the string.
    if (anywhere) folder.erase(0, std::min(folder.size(), c_.outputFolder.text().size() + 1));  // the folders mirrored
  } else if (!anywhere) {
    folder = FolderOnly(pdf);
  }
  // NameKey is also given the extension's length.
  return folder + NameKey(pattern, FormatExtension(choices.page.format).size());
}

}  // namespace rastelle
