// SPDX-License-Identifier: GPL-3.0-or-later
#include "pages/InvalidPicture.h"

#include "base/Errors.h"
#include "pages/InvalidPicture.h"

namespace rastelle {

void RaiseInvalidPicture(const std::string& reason) {
  Raise(Err::InvalidPicture, reason.empty() ? std::string("Invalid picture") : "Invalid picture: " + reason);
}

void CheckPageSize(std::uint64_t width, std::uint64_t height) {
  if (width == 0 || height == 0) RaiseInvalidPicture("no pixels");
  // Each side is below 2^32 wherever it comes from: the product cannot wrap.
  if (width * height > kMaxPicturePixels)
    RaiseInvalidPicture(std::to_string(width) + " x " + std::to_string(height) +
                        " pixels is more than a page can have");
}

}  // namespace rastelle
