// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/PathHelpers.h"

#include "base/PathSeparator.h"
#include "base/Utf8.h"

namespace rastelle {

namespace {
// What a leading run of separators becomes. Where a doubled separator starts a network
// path it stays doubled; here a network share is an ordinary folder, and every absolute
// path starts with one separator, so the run becomes one.
const std::string kLeadingRun(1, kSep);

// Every non-overlapping pair of separators becomes one, scanning once from the left.
std::string CollapsePairs(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    out.push_back(s[i]);
    if (s[i] == kSep && i + 1 < s.size() && s[i + 1] == kSep) ++i;
  }
  return out;
}
}  // namespace

std::string FileNameOnly(std::string_view path) {
  auto sep = path.rfind(kSep);
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

std::string BaseNameOf(std::string_view path) { return FileNameOnly(path); }

std::string FolderOnly(std::string_view path) {
  auto sep = path.rfind(kSep);
  return sep == std::string_view::npos ? std::string{} : std::string(path.substr(0, sep + 1));
}

std::string StripExtension(std::string_view path) {
  auto dot = path.rfind('.');
  if (path.empty() || dot == std::string_view::npos || dot == 0) return std::string(path);
  return std::string(path.substr(0, dot));
}

std::string CollapseBackslashes(std::string_view path) {
  if (path.empty() || path.front() != kSep) return CollapsePairs(path);
  std::size_t p = 1;
  while (p < path.size() && path[p] == kSep) ++p;
  return kLeadingRun + CollapsePairs(path.substr(p));
}

bool HasOddChars(std::string_view name) {
  for (std::size_t i = 0; i < name.size();) {
    char32_t c = DecodeUtf8(name, i);
    if (c < 32 || (c >= 127 && c <= 159) || c == '?') return true;
  }
  return false;
}

std::vector<std::string> SplitText(std::string_view text, char delimiter) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (std::size_t at; (at = text.find(delimiter, start)) != std::string_view::npos; start = at + 1)
    parts.emplace_back(text.substr(start, at - start));
  parts.emplace_back(text.substr(start));
  return parts;
}

std::string NameStem(std::string_view path) {
  const std::string name = BaseNameOf(path);
  // Cut at the name's first dot, a name starting with a dot would leave nothing: its pages
  // would be named "-001.bmp", or ".tif" and stay hidden. Its stem starts after the dots.
  const std::size_t start = name.find_first_not_of('.');
  if (start == std::string::npos) return std::string(kEmptyStem);
  return name.substr(start, name.find('.', start) - start);
}

}  // namespace rastelle
