// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// How a converter that ran in a batch tells the method why a document gave no pages: a
// text file in its working folder, since a batch's exit code is that of its last line.

#include <cstdint>
#include <string>

namespace rastelle {

inline constexpr const char* kConverterFailureFile = "converter-failure.txt";

// "Disk full: no room left in <folder>" when the file system of `folder` has less room than
// `needed` bytes; empty otherwise. A converter whose writes failed says so rather than
// leaving the method to find no pages.
std::string NoRoomReason(const std::string& folder, std::uintmax_t needed);

// Writes (or adds a line to) the failure file in `folder`; best effort, never fails. Returns
// whether the whole line is there (a full disk may take none of it).
bool ReportConverterFailure(const std::string& folder, const std::string& text);

}  // namespace rastelle
