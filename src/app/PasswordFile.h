// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The password of --password-file: the first line of a file, which may well be a pipe
// (--password-file <(pass show archive)), and is never read further than a password goes.

#include <cstddef>
#include <string>

namespace rastelle {

class Files;

// The most bytes a PDF password can have.
inline constexpr std::size_t kLongestPassword = 127;

struct PasswordFile {
  std::string password;
  std::string refused;  // why the file gives no password, naming it; empty when it does
};

// The password on the first line of `path` (its "\n" or "\r\n" end taken off).
PasswordFile ReadPasswordFile(Files& files, const std::string& path);

}  // namespace rastelle
