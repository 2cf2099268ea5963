// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/NameGroups.h"

#include <algorithm>
#include <unordered_map>

#include "base/AsciiCase.h"
#include "base/FileNames.h"

namespace rastelle {

namespace {

constexpr std::size_t kMostDigits = 10;                  // an int's
constexpr std::size_t kMostRenaming = kMostDigits + 3;  // " (12)"
constexpr std::size_t kCutSlack = 8;  // a cut backs off to a character boundary; extensions differ by a byte or two

// The key of every name that may be cut to fit: a cut name is any prefix of its whole.
const std::string kMayBeCut(2, kAnyNumber);  // two in a row never come from NameKey's merging

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A folder that ignores case or normalises Unicode takes names that differ in their bytes for
// one file. Characters whose case folding, or whose canonical decomposition, is ASCII alone
// are written as that; "k" and the Kelvin sign are one name on such a folder.
struct ToAscii {
  std::string_view from, to;
};
constexpr ToAscii kToAscii[] = {
    {"\u017F", "s"},  {"\u0131", "i"},  {"\u212A", "k"},  {"\u00DF", "ss"}, {"\u1E9E", "ss"},
    {"\uFB00", "ff"}, {"\uFB01", "fi"}, {"\uFB02", "fl"}, {"\uFB03", "ffi"}, {"\uFB04", "ffl"},
    {"\uFB05", "st"}, {"\uFB06", "st"}, {"\u037E", ";"},  {"\u1FEF", "`"},
};
// A word holding any other character outside ASCII stands for every word such a folder might
// take for it (other cases, composed or decomposed): names are told apart by their ASCII
// words, digits and punctuation alone.
constexpr char kFoldedWord = '\x01';

bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
// A part of a word: what a folder may fold or compose with its neighbours. '=', '<' and '>'
// are the ASCII halves of composed characters such as the not-equal sign.
bool IsWordPart(char c) {
  return IsAsciiLetter(c) || static_cast<unsigned char>(c) >= 0x80 || c == '=' || c == '<' || c == '>';
}

std::string WithAsciiLookalikes(std::string_view text) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    const auto like = std::find_if(std::begin(kToAscii), std::end(kToAscii),
                                   [&](const ToAscii& l) { return text.substr(at).starts_with(l.from); });
    if (like == std::end(kToAscii)) {
      out += text[at++];
    } else {
      out += like->to;
      at += like->from.size();
    }
  }
  return out;
}

// `text` with each longest run of characters that `inRun` takes replaced by what `rewrite`
// makes of it; the characters between runs stay as they are.
template <typename InRun, typename Rewrite>
std::string WithRunsRewritten(std::string_view text, InRun inRun, Rewrite rewrite) {
  std::string out;
  for (std::size_t at = 0; at < text.size();) {
    if (!inRun(text[at])) {
      out += text[at++];
      continue;
    }
    const std::size_t start = at;
    while (at < text.size() && inRun(text[at])) ++at;
    out += rewrite(text.substr(start, at - start));
  }
  return out;
}

// The pattern as every folder that ignores case or normalises names sees it alike.
std::string FoldedAsFoldersMay(std::string_view pattern) {
  const std::string text = WithAsciiLookalikes(pattern);
  return WithRunsRewritten(text, IsWordPart, [](std::string_view word) {
    const bool outsideAscii =
        std::any_of(word.begin(), word.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
    return outsideAscii ? std::string(1, kFoldedWord) : LowerAscii(std::string(word));
  });
}

bool IsNumberPart(char c) { return IsDigit(c) || c == kAnyNumber; }

std::size_t LongestName(std::string_view pattern, std::size_t extensionBytes) {
  const auto numbers = static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), kAnyNumber));
  return pattern.size() + numbers * (kMostDigits - 1) + kMostRenaming + extensionBytes + kCutSlack;
}

// Each run of digits that holds a changing number becomes that number alone: what the digits
// of the document's name were and what the page's are cannot be told apart in the name.
std::string BlurredNumbers(std::string_view pattern) {
  return WithRunsRewritten(pattern, IsNumberPart, [](std::string_view run) {
    return run.find(kAnyNumber) == std::string_view::npos ? std::string(run) : std::string(1, kAnyNumber);
  });
}

// Drops a last " (2)" (or " (<number>)"): a renamed page's name is its pattern's followed by one.
bool DropRenaming(std::string& key) {
  if (!key.ends_with(')')) return false;
  std::size_t start = key.size() - 1;
  while (start > 0 && IsNumberPart(key[start - 1])) --start;
  if (start == key.size() - 1 || start < 2 || key.compare(start - 2, 2, " (") != 0) return false;
  key.resize(start - 2);
  return true;
}

}  // namespace

std::string NameKey(std::string_view pattern, std::size_t extensionBytes) {
  if (LongestName(pattern, extensionBytes) > kMaxNameBytes) return kMayBeCut;
  std::string key = BlurredNumbers(FoldedAsFoldersMay(pattern));
  while (DropRenaming(key)) {
  }
  return key;
}

bool MatchesNamePattern(std::string_view name, std::string_view pattern) {
  if (pattern.empty()) return name.empty();
  if (pattern.front() != kAnyNumber)
    return !name.empty() && name.front() == pattern.front() && MatchesNamePattern(name.substr(1), pattern.substr(1));
  for (std::size_t digits = 1; digits <= name.size() && IsDigit(name[digits - 1]); ++digits)
    if (MatchesNamePattern(name.substr(digits), pattern.substr(1))) return true;
  return false;
}

std::vector<int> GroupsOfKeys(const std::vector<std::string>& keys) {
  std::unordered_map<std::string, int> groupOf;
  std::vector<int> groups;
  groups.reserve(keys.size());
  for (const std::string& key : keys)
    groups.push_back(groupOf.emplace(key, static_cast<int>(groupOf.size())).first->second);
  return groups;
}

}  // namespace rastelle
