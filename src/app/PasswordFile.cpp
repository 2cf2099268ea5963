// SPDX-License-Identifier: GPL-3.0-or-later
#include "app/PasswordFile.h"

#include "base/Failure.h"
#include "platform/Files.h"

namespace rastelle {

PasswordFile ReadPasswordFile(Files& files, const std::string& path) {
  const std::string file = "the password file " + path;
  // A folder is refused before any read, so the message calls it a folder instead of passing on
  // whatever the read would fail with.
  if (files.kind(path) == FileKind::Folder) return {{}, file + " is a folder"};
  std::string line;
  try {
    // The longest password, its line end, and a byte more that tells a longer one.
    line = files.readSecret(path, kLongestPassword + 3);
  } catch (const Failure& f) {
    return {{}, file + " cannot be read: " + f.description};
  }
  // At most one "\n" and then one "\r" come off, so "pw\r\n" and "pw\n" both leave "pw".
  if (line.ends_with('\n')) line.pop_back();
  if (line.ends_with('\r')) line.pop_back();
  if (line.find('\0') != std::string::npos) return {{}, file + " holds a NUL byte, which no password can hold"};
  // This check needs the extra byte asked for: a 128-byte line with no end is read whole and
  // refused here, instead of passing as a 127-byte password.
  if (line.size() > kLongestPassword)
    return {{}, file + " has a first line longer than " + std::to_string(kLongestPassword) +
                    " bytes, the longest a PDF password can be"};
  if (line.empty()) return {{}, file + " has no password on its first line"};
  return {line, {}};
}

}  // namespace rastelle
