// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/FileNames.h"

namespace rastelle {

// Joins the two, cutting only the stem when the whole passes kMaxNameBytes; if `rest` alone fills
// the limit, nothing is cut.
std::string FitName(std::string_view stem, std::string_view rest) {
  if (stem.size() + rest.size() <= kMaxNameBytes || rest.size() >= kMaxNameBytes) return std::string(stem) += rest;
  // `stem` is longer than `cut` here, so `stem[cut]` is the first byte dropped; stepping back past
  // continuation bytes drops a split character whole.
  std::size_t cut = kMaxNameBytes - rest.size();
  while (cut > 0 && (static_cast<unsigned char>(stem[cut]) & 0xC0) == 0x80) --cut;  // inside a character
  return std::string(stem.substr(0, cut)) += rest;
}

}  // namespace rastelle
