// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/ProgramFolder.h"

#include <limits.h>
#include <unistd.h>

#include "sys/PathParts.h"

namespace rastelle {

std::string ProgramBeside(const std::string& name) {
  char self[PATH_MAX];
  const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return name;
  return FolderOf(std::string(self, static_cast<std::size_t>(n))) + "/" + name;
}

}  // namespace rastelle
