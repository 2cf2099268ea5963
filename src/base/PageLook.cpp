// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/PageLook.h"

#include <iterator>

namespace rastelle {

namespace {

struct BoxName {
  PageBox box;
  std::string_view text;
};

constexpr BoxName kBoxNames[] = {{PageBox::AsDrawn, ""},    {PageBox::Media, "media"}, {PageBox::Crop, "crop"},
                                 {PageBox::Bleed, "bleed"}, {PageBox::Trim, "trim"},   {PageBox::Art, "art"}};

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

}  // namespace rastelle
