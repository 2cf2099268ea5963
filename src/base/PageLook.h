// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a page is drawn beyond its resolution: which of its boxes makes the picture, and
// whether the paper is left out so that what the page paints lies on a transparent ground.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

// The boxes a PDF page may give. AsDrawn: the box the method draws by itself (Ghostscript the
// media box, the page renderer the crop box). A box a page lacks is the one PDF puts in its
// place: the crop box the media box, the bleed, trim and art boxes the crop box.
enum class PageBox { AsDrawn, Media, Crop, Bleed, Trim, Art };

struct PageLook {
  PageBox box = PageBox::AsDrawn;
  bool transparent = false;  // no paper: what the page leaves unpainted has no colour at all
  bool operator==(const PageLook&) const = default;
};

// "media", "crop", "bleed", "trim", "art"; "" for AsDrawn.
std::optional<PageBox> PageBoxFromText(std::string_view text);
std::string PageBoxText(PageBox box);

// The arguments that have Ghostscript draw the box (none for its own: the media box with what
// lies outside the crop box left unpainted). Told a box the page lacks, Ghostscript draws the
// media box, unless also told the crop box: then that, as PDF has it.
std::vector<const char*> GhostscriptBoxArguments(PageBox box);
// The box those arguments ask for; AsDrawn when they ask for none.
PageBox PageBoxOfGhostscriptArguments(const std::vector<std::string>& args);

// A rectangle in a page's own space, in points: x1, y1 its lower left corner.
struct BoxRect {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  double width() const { return x2 - x1; }
  double height() const { return y2 - y1; }
  bool hasArea() const { return x2 > x1 && y2 > y1; }
  // What of it lies inside `outer` (no area when nothing does).
  BoxRect within(const BoxRect& outer) const;
  bool operator==(const BoxRect&) const = default;
};

// A page's boxes as it gives them; one it lacks holds the box PDF puts in its place.
struct PageRects {
  BoxRect media, crop, bleed, trim, art;
};

// The box a page is drawn in. A box of no area inside the box it lies in (the crop box in the
// media box, the others in the crop box) counts as absent, as PDF has it for boxes: the next
// box of the chain stands in for it. Every method draws the page so.
struct BoxToDraw {
  PageBox box = PageBox::Media;  // the box drawn: the one asked, or the one standing in for it
  BoxRect rect;                  // where it lies on the page
  BoxRect crop;                  // the crop box in force: the media box where the page's has no area
  bool cropAbsent = false;       // the page's crop box counts as absent
  std::string note;              // why the box asked is not the one drawn; empty when it is
};
// `asked` AsDrawn is the crop box. The media box is drawn whole, crop marks and slug with it.
BoxToDraw ChooseBox(const PageRects& page, PageBox asked);

}  // namespace rastelle
