// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The two halves of a path as the system sees them.

#include <string>

namespace rastelle {

// The folder holding the path: "." without a separator, "/" for a name in the root.
inline std::string FolderOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The last part of the path.
inline std::string NameOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace rastelle
