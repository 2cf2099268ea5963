// SPDX-License-Identifier: GPL-3.0-or-later
#include "base/Utf8.h"

namespace rastelle {

// The lead byte sets how many continuation bytes follow; `pos` must be inside `s`. On any failure
// `pos` moves one byte only, so the caller resumes at the next byte.
char32_t DecodeUtf8(std::string_view s, std::size_t& pos) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char lead = byte(pos);
  int extra = 0;
  char32_t c = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07;
  } else {
    ++pos;
    return U'?';
  }
  // The last byte needed is at pos + extra. With size 2, pos 0 and extra 2, that index is 2, which
  // lies outside the text.
  if (pos + extra >= s.size()) {  // cut short
    ++pos;
    return U'?';
  }
  for (int k = 1; k <= extra; ++k) {
    if ((byte(pos + k) & 0xC0) != 0x80) {
      ++pos;
      return U'?';
    }
    c = (c << 6) | (byte(pos + k) & 0x3F);
  }
  // Rejects overlong forms by their length: C0 80 decodes to 0, below 0x80, so it reads as '?'.
  // Values above U+10FFFF and the surrogates D800 to DFFF are rejected too.
  static constexpr char32_t kMin[] = {0, 0x80, 0x800, 0x10000};
  if (c < kMin[extra] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++pos;
    return U'?';
  }
  pos += extra + 1;
  return c;
}

std::string AsCodePage(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const std::size_t start = i;
    // A real '?' also decodes to '?', so the source byte tells the two apart. Each invalid byte
    // becomes its own '?'.
    if (DecodeUtf8(text, i) == U'?' && text[start] != '?')
      out.push_back('?');
    else
      out.append(text.substr(start, i - start));
  }
  return out;
}

}  // namespace rastelle
