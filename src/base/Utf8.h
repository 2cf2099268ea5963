// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// UTF-8 is the code page here: a character's code is its Unicode value, and a byte that
// does not start a valid sequence reads as '?' (63), as an unrepresentable character does.

#include <string>
#include <string_view>

namespace rastelle {

// Decodes the character at `pos` and moves `pos` past it.
char32_t DecodeUtf8(std::string_view text, std::size_t& pos);

// The text as the code page gives it: every byte sequence that is not valid UTF-8 becomes '?'.
std::string AsCodePage(std::string_view text);

}  // namespace rastelle
