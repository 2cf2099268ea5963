// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/StandardInput.h"

#include "base/PathSeparator.h"
#include "platform/Environment.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

// Where the copy lies in the work folder of the run that made it.
std::string CopyInWorkFolder() { return std::string(1, kSep) + "input" + kSep + std::string(kStandardInputName); }

}  // namespace

std::string StandardInputCopy(Context& ctx) { return ctx.sys.env.tempFolder() + CopyInWorkFolder(); }

std::string WithStandardInputNamed(Context& ctx, std::string text) {
  // A worker's work folder and that of the run feeding it lie side by side.
  std::string folders;
  try {
    folders = FolderOnly(ctx.sys.env.tempFolder());
  } catch (const Failure&) {
    return text;
  }
  if (folders.empty()) return text;
  const std::string copy = CopyInWorkFolder();
  for (std::size_t at = 0; (at = text.find(folders, at)) != std::string::npos;) {
    const std::size_t instance = at + folders.size(), end = text.find(kSep, instance);
    if (end != std::string::npos && end > instance && text.compare(end, copy.size(), copy) == 0) {
      text.replace(at, end + copy.size() - at, "-");
      ++at;
    } else {
      at = instance;
    }
  }
  return text;
}

}  // namespace rastelle
