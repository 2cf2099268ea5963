// SPDX-License-Identifier: GPL-3.0-or-later
#include "protocol/ConverterReport.h"

#include <sys/statvfs.h>

#include <filesystem>
#include <fstream>

#include "base/Errors.h"

namespace rastelle {

std::string NoRoomReason(const std::string& folder, std::uintmax_t needed) {
  struct statvfs fs {};
  if (::statvfs(folder.c_str(), &fs) != 0) return {};
  const std::uintmax_t room = static_cast<std::uintmax_t>(fs.f_bavail) * fs.f_frsize;
  if (room >= needed) return {};
  std::error_code ec;
  const std::filesystem::path where = std::filesystem::absolute(folder, ec).lexically_normal();
  std::string name = ec ? folder : where.string();
  while (name.size() > 1 && name.back() == '/') name.pop_back();
  return std::string(ErrorText(static_cast<long>(Err::DiskFull))) + ": no room left in " + name;
}

void ReportConverterFailure(const std::string& folder, const std::string& text) {
  std::ofstream(folder + "/" + kConverterFailureFile, std::ios::app) << text << '\n';
}

}  // namespace rastelle
