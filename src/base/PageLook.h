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

// The arguments that have Ghostscript draw the box (none for the media box, which it draws by
// itself). Told a box the page lacks, Ghostscript draws the media box, unless also told the
// crop box: then that, as PDF has it.
std::vector<const char*> GhostscriptBoxArguments(PageBox box);

}  // namespace rastelle
