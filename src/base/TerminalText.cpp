// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/TerminalText.h"

#include "base/Utf8.h"

namespace rastelle {

namespace {

// ESC (0x1B) becomes "\x1b": high nibble first, then low, in lower-case hex.
void AppendEscaped(std::string& out, unsigned char byte) {
  static constexpr char kHex[] = "0123456789abcdef";
  switch (byte) {
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      out += "\\x";
      out += kHex[byte >> 4];
      out += kHex[byte & 0xF];
  }
}

}  // namespace

std::string ForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // DecodeUtf8 always moves `i` forward at least one byte, so the loop ends.
    const char32_t c = DecodeUtf8(text, i);
    // A broken sequence decodes as '?' with only its first byte taken.
    const bool broken = c == U'?' && text[start] != '?';
    // C1 controls are two-byte sequences and each byte is escaped: U+009B gives "\xc2\x9b". A
    // broken sequence consumed only one byte, so each bad byte is escaped on its own and the next
    // byte is decoded afresh.
    if (broken || c < 0x20 || (c >= 0x7F && c <= 0x9F)) {
      for (std::size_t k = start; k < i; ++k) AppendEscaped(out, static_cast<unsigned char>(text[k]));
    } else {
      // Valid printable characters are copied as their original bytes.
      out.append(text.substr(start, i - start));
    }
  }
  return out;
}

}  // namespace rastelle
