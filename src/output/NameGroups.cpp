// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/NameGroups.h"

#include <algorithm>
#include <unordered_map>

#include "base/FileNames.h"

namespace rastelle {

namespace {

constexpr std::size_t kMostDigits = 10;                  // an int's
constexpr std::size_t kMostRenaming = kMostDigits + 3;  // " (12)"
constexpr std::size_t kCutSlack = 8;  // a cut backs off to a character boundary; extensions differ by a byte or two

// The key of every name that may be cut to fit: a cut name is any prefix of its whole.
const std::string kMayBeCut(2, kAnyNumber);  // two in a row never come from NameKey's merging

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsNumberPart(char c) { return IsDigit(c) || c == kAnyNumber; }

std::size_t LongestName(std::string_view pattern, std::size_t extensionBytes) {
  const auto numbers = static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), kAnyNumber));
  return pattern.size() + numbers * (kMostDigits - 1) + kMostRenaming + extensionBytes + kCutSlack;
}

// Each run of digits that holds a changing number becomes that number alone: what the digits
// of the document's name were and what the page's are cannot be told apart in the name.
std::string BlurredNumbers(std::string_view pattern) {
  std::string key;
  for (std::size_t at = 0; at < pattern.size();) {
    if (!IsNumberPart(pattern[at])) {
      key += pattern[at++];
      continue;
    }
    const std::size_t start = at;
    while (at < pattern.size() && IsNumberPart(pattern[at])) ++at;
    const std::string_view run = pattern.substr(start, at - start);
    if (run.find(kAnyNumber) == std::string_view::npos)
      key += run;
    else
      key += kAnyNumber;
  }
  return key;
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
  std::string key = BlurredNumbers(pattern);
  while (DropRenaming(key)) {
  }
  return key;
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
