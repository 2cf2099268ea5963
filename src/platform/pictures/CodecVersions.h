// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The libraries that decode and write the pages, with their versions.

#include <vector>

#include "platform/Environment.h"

namespace rastelle {

// libjpeg-turbo, libpng and libtiff, in that order.
std::vector<LibraryVersion> CodecVersions();

}  // namespace rastelle
