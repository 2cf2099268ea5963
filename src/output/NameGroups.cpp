// SPDX-License-Identifier: GPL-3.0-or-later
#include "output/NameGroups.h"

#include <numeric>
#include <unordered_map>

#include "base/FileNames.h"

namespace rastelle {

namespace {

// Room a page name keeps after its stem ("-0001", " (2)", ".tiff"); longer stems are cut
// to fit and may meet in what is left.
constexpr std::size_t kKeptStem = kMaxNameBytes - 40;

struct Groups {
  std::vector<int> parent;
  explicit Groups(std::size_t n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
  int root(int i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
  }
  void join(int a, int b) { parent[root(a)] = root(b); }
};

std::string Kept(const std::string& stem) { return stem.size() > kKeptStem ? stem.substr(0, kKeptStem) : stem; }

}  // namespace

std::vector<int> GroupsSharingNames(const std::vector<std::string>& stems) {
  Groups groups(stems.size());
  std::unordered_map<std::string, int> first;  // a kept stem and the first document with it
  for (std::size_t i = 0; i < stems.size(); ++i) {
    const auto [at, fresh] = first.emplace(Kept(stems[i]), static_cast<int>(i));
    if (!fresh) groups.join(static_cast<int>(i), at->second);
  }
  for (std::size_t i = 0; i < stems.size(); ++i) {
    const std::string stem = Kept(stems[i]);
    for (std::size_t cut = stem.size(); cut > 0 && stem[cut - 1] >= '0' && stem[cut - 1] <= '9'; --cut)
      if (const auto shorter = first.find(stem.substr(0, cut - 1)); shorter != first.end())
        groups.join(static_cast<int>(i), shorter->second);
  }
  std::vector<int> numbers(stems.size());
  std::unordered_map<int, int> numberOfRoot;
  for (std::size_t i = 0; i < stems.size(); ++i) {
    const int root = groups.root(static_cast<int>(i));
    numbers[i] = numberOfRoot.emplace(root, static_cast<int>(numberOfRoot.size())).first->second;
  }
  return numbers;
}

}  // namespace rastelle
