// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>

namespace rastelle {

// The one path separator; every helper that takes paths apart works on it.
inline constexpr char kSep = '/';
inline constexpr const char* kSepText = "/";

// The path without separators at its end; the root stays the root.
inline std::string WithoutTrailingSeparators(std::string path) {
  while (path.size() > 1 && path.back() == kSep) path.pop_back();
  return path;
}

}  // namespace rastelle
