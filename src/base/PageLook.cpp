// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PageLook.h"

#include <iterator>

namespace rastelle {

namespace {

struct BoxName {
  PageBox box;
  std::string_view text;
  const char* ghostscriptOption;  // nothing for the box Ghostscript draws by itself
};

constexpr BoxName kBoxNames[] = {{PageBox::AsDrawn, "", nullptr},
                                 {PageBox::Media, "media", nullptr},
                                 {PageBox::Crop, "crop", "-dUseCropBox"},
                                 {PageBox::Bleed, "bleed", "-dUseBleedBox"},
                                 {PageBox::Trim, "trim", "-dUseTrimBox"},
                                 {PageBox::Art, "art", "-dUseArtBox"}};

}  // namespace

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

std::vector<const char*> GhostscriptBoxArguments(PageBox box) {
  for (const BoxName& name : kBoxNames) {
    if (name.box != box || !name.ghostscriptOption) continue;
    if (box == PageBox::Crop) return {name.ghostscriptOption};
    return {name.ghostscriptOption, "-dUseCropBox"};
  }
  return {};
}

}  // namespace rastelle
