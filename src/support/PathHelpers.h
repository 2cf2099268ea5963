// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Taking path texts apart. They work on the platform separator, never touch the file
// system and never fail.

#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

// The text after the last separator; the whole text when there is none.
std::string FileNameOnly(std::string_view path);
// The same as FileNameOnly; the conversion methods take their name stems from it.
std::string BaseNameOf(std::string_view path);
// The text up to and including the last separator; empty when there is none.
std::string FolderOnly(std::string_view path);
// The text before its last dot when that dot is not the first character; else the text.
std::string StripExtension(std::string_view path);
// Doubled separators reduced to one, scanning once from the left ("a///b" -> "a//b");
// a leading run of separators becomes a single one.
std::string CollapseBackslashes(std::string_view path);
// True when a character is a control character (below 32, or 127 to 159), a '?', or a
// byte that is not valid UTF-8.
bool HasOddChars(std::string_view name);
// The pieces of a text between the delimiters, in order (the empty text gives one empty piece).
std::vector<std::string> SplitText(std::string_view text, char delimiter);

// The name stem of a file: its name cut at the first dot. Leading dots are passed over
// (".pdf" -> "pdf", ".scan.2.pdf" -> "scan"), and a name of dots alone, or none, has the
// stem kEmptyStem: every page name starts with a visible name.
std::string NameStem(std::string_view path);
inline constexpr std::string_view kEmptyStem = "page";

}  // namespace rastelle
