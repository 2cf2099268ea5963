// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ConverterReport.h"

#include <sys/statvfs.h>

#include <fstream>

#include "base/Errors.h"

namespace rastelle {

// A folder whose file system cannot be asked gives no reason at all, so the caller reports nothing
// about room rather than a guess.
std::string NoRoomReason(const std::string& folder, std::uintmax_t needed) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return {};
  // Counts only the blocks free to an unprivileged user, in fragment-size units: 1000 free blocks
  // of 4096 bytes give 4096000 bytes.
  const std::uintmax_t room = static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize;
  return room >= needed ? std::string() : NoRoomLeftIn(folder);
}

bool ReportConverterFailure(const std::string& folder, const std::string& text) {
  // Append mode keeps the reasons written before, each ending in its own line end.
  std::ofstream report(folder + "/" + kConverterFailureFile, std::ios::app);
  report << text << '\n';
  report.close();
  // Closing flushes first, so a write the disk refuses shows up in fail().
  return !report.fail();
}

}  // namespace rastelle
