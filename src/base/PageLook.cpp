// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PageLook.h"

#include <algorithm>
#include <iterator>

namespace rastelle {

namespace {

struct BoxName {
  PageBox box;
  std::string_view text;
  // Nothing for the box Ghostscript draws by itself. Ghostscript knows no -dUseMediaBox (it
  // draws the media box cut to the crop box): gswin32c reads it and draws the whole media box.
  const char* ghostscriptOption;
};

// Row order matters: PageBoxOfGhostscriptArguments lets a later row overwrite an earlier one, and
// AsDrawn's null option keeps it out of both Ghostscript functions.
constexpr BoxName kBoxNames[] = {{PageBox::AsDrawn, "", nullptr},
                                 {PageBox::Media, "media", "-dUseMediaBox"},
                                 {PageBox::Crop, "crop", "-dUseCropBox"},
                                 {PageBox::Bleed, "bleed", "-dUseBleedBox"},
                                 {PageBox::Trim, "trim", "-dUseTrimBox"},
                                 {PageBox::Art, "art", "-dUseArtBox"}};

}  // namespace

// Exact, case-sensitive match against the table: "" gives AsDrawn, and any text not in the table
// gives nothing.
std::optional<PageBox> PageBoxFromText(std::string_view text) {
  for (const BoxName& name : kBoxNames)
    if (name.text == text) return name.box;
  return std::nullopt;
}

std::string PageBoxText(PageBox box) {
  for (const BoxName& name : kBoxNames)
    if (name.box == box) return std::string(name.text);
  return {};
}

// AsDrawn has no option, so it matches no row and gives an empty list. Bleed, trim and art are
// paired with -dUseCropBox so that a page lacking them falls back to its crop box: Trim gives
// {"-dUseTrimBox", "-dUseCropBox"}.
std::vector<const char*> GhostscriptBoxArguments(PageBox box) {
  for (const BoxName& name : kBoxNames) {
    if (name.box != box || !name.ghostscriptOption) continue;
    if (box == PageBox::Crop || box == PageBox::Media) return {name.ghostscriptOption};
    return {name.ghostscriptOption, "-dUseCropBox"};
  }
  return {};
}

PageBox PageBoxOfGhostscriptArguments(const std::vector<std::string>& args) {
  // The first box of the table given wins: the crop box comes along with the others.
  PageBox found = PageBox::AsDrawn;
  // Every option found in `args` overwrites `found` in table order. For example, {"-dUseTrimBox",
  // "-dUseCropBox"} first sets Crop and then Trim, giving Trim.
  for (const BoxName& name : kBoxNames) {
    if (!name.ghostscriptOption) continue;
    for (const std::string& arg : args)
      if (arg == name.ghostscriptOption) found = name.box;
  }
  return found;
}

// Intersection: {0,0,100,100} within {50,50,200,200} gives {50,50,100,100}. For disjoint boxes, x2
// falls below x1 or y2 below y1, so hasArea() is false.
BoxRect BoxRect::within(const BoxRect& outer) const {
  return {std::max(x1, outer.x1), std::max(y1, outer.y1), std::min(x2, outer.x2), std::min(y2, outer.y2)};
}

namespace {

struct Chain {
  PageBox box;
  // Pointer to member: picks which field of PageRects the row reads.
  BoxRect PageRects::*rect;
};
// Only the boxes that lie inside the crop box; Media, Crop and AsDrawn are settled before the
// loop.
constexpr Chain kChain[] = {{PageBox::Bleed, &PageRects::bleed},
                            {PageBox::Trim, &PageRects::trim},
                            {PageBox::Art, &PageRects::art}};

// For example, "its trim box has no area inside its crop box and counts as absent: the crop box is
// drawn".
std::string AbsentNote(PageBox box, PageBox in, PageBox drawn) {
  return "its " + PageBoxText(box) + " box has no area inside its " + PageBoxText(in) + " box and counts as absent: the " +
         PageBoxText(drawn) + " box is drawn";
}

}  // namespace

BoxToDraw ChooseBox(const PageRects& page, PageBox asked) {
  BoxToDraw to;
  // The crop box only counts where it overlaps the media box.
  const BoxRect crop = page.crop.within(page.media);
  to.cropAbsent = !crop.hasArea();
  to.crop = to.cropAbsent ? page.media : crop;
  const PageBox cropOrMedia = to.cropAbsent ? PageBox::Media : PageBox::Crop;
  // The media box is drawn as given, with no note, even when the crop box counts as absent.
  if (asked == PageBox::Media) {
    to.rect = page.media;
    return to;
  }
  // AsDrawn and Crop match no chain row, so they end with this box and rect.
  to.box = cropOrMedia;
  to.rect = to.crop;
  for (const Chain& link : kChain) {
    if (link.box != asked) continue;
    // Bleed, trim and art are clipped to the crop box in force, which is the media box when the
    // page's crop box is absent.
    const BoxRect box = (page.*link.rect).within(to.crop);
    if (box.hasArea()) {
      to.box = asked;
      to.rect = box;
    } else {
      // The box and rect set above stand; only the note explains the substitution.
      to.note = AbsentNote(asked, cropOrMedia, cropOrMedia);
    }
    return to;
  }
  if (to.cropAbsent) to.note = AbsentNote(PageBox::Crop, PageBox::Media, PageBox::Media);
  return to;
}

}  // namespace rastelle
