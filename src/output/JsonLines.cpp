// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/JsonLines.h"

#include <charconv>
#include <cmath>

#include "base/Utf8.h"

namespace rastelle {
namespace {

constexpr char kHex[] = "0123456789abcdef";

void AppendEscapedByte(std::string& out, unsigned char c) {
  static constexpr char kShort[] = "btn\0fr";  // \b \t \n, no short form for 0x0B, \f \r
  if (c == '"' || c == '\\') {
    out += '\\';
    out += static_cast<char>(c);
  } else if (c >= 0x08 && c <= 0x0D && kShort[c - 0x08] != '\0') {
    out += '\\';
    out += kShort[c - 0x08];
  } else {
    out += "\\u00";
    out += kHex[c >> 4];
    out += kHex[c & 0xF];
  }
}

void AppendString(std::string& out, std::string_view text) {
  out += '"';
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      const std::size_t start = i;
      // A lead byte never decodes to '?' unless the sequence is broken; then only it is
      // taken, and written as the lone surrogate U+DC80 to U+DCFF that stands for it.
      if (DecodeUtf8(text, i) == U'?') {
        out += "\\udc";
        out += kHex[c >> 4];
        out += kHex[c & 0xF];
      } else {
        out.append(text.substr(start, i - start));
      }
    } else if (c < 0x20 || c == '"' || c == '\\') {
      AppendEscapedByte(out, c);
      ++i;
    } else {
      const std::size_t start = i;
      while (i < text.size() && static_cast<unsigned char>(text[i]) >= 0x20 &&
             static_cast<unsigned char>(text[i]) < 0x80 && text[i] != '"' && text[i] != '\\')
        ++i;
      out.append(text.substr(start, i - start));
    }
  }
  out += '"';
}

void AppendNumber(std::string& out, double number) {
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  char digits[400];  // the widest double in fixed notation has 309 digits before the point
  const bool whole = number == std::trunc(number);
  char* end = std::to_chars(digits, digits + sizeof digits, number, std::chars_format::fixed, whole ? 0 : 3).ptr;
  if (!whole) {
    while (end[-1] == '0') --end;
    if (end[-1] == '.') --end;
  }
  const std::string_view text(digits, static_cast<std::size_t>(end - digits));
  out += text == "-0" ? "0" : text;
}

void AppendKey(std::string& fields, std::string_view key) {
  if (!fields.empty()) fields += ',';
  AppendString(fields, key);
  fields += ':';
}

}  // namespace

JsonLine& JsonLine::add(std::string_view key, std::string_view text) {
  AppendKey(fields_, key);
  AppendString(fields_, text);
  return *this;
}

JsonLine& JsonLine::add(std::string_view key, double number) {
  AppendKey(fields_, key);
  AppendNumber(fields_, number);
  return *this;
}

JsonLine& JsonLine::add(std::string_view key, const std::vector<std::string>& texts) {
  AppendKey(fields_, key);
  fields_ += '[';
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) fields_ += ',';
    AppendString(fields_, texts[i]);
  }
  fields_ += ']';
  return *this;
}

std::string JsonLine::text() const { return "{" + fields_ + "}\n"; }

}  // namespace rastelle
