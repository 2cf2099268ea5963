// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Documents whose pages may take the same file names, found from each document alone. A run
// that converts documents side by side, or in slices on several machines, keeps such documents
// together, one after another in list order, so that their pages are named exactly as one run
// of one document at a time names them; documents of different keys can never meet.

#include <string>
#include <string_view>
#include <vector>

namespace rastelle {

// In a name pattern, a number that changes with the page: its number or the page count.
inline constexpr char kAnyNumber = '\0';

// The key of the names a pattern stands for. `pattern` is a page file's name without its
// extension, with kAnyNumber for each number the page decides; `extensionBytes` is what the
// written names add. Two names, each of one of two patterns or of it followed by " (2)",
// " (3)", ... (a page whose name was taken), are equal only when the patterns' keys are:
// digits next to a page number blur into it ("a" + 11 and "a1" + 1 are both "a11"), names
// long enough to be cut to fit all share one key, and names a folder that ignores case or
// normalises Unicode takes for one ("Report", "report"; "café" composed and decomposed) too.
std::string NameKey(std::string_view pattern, std::size_t extensionBytes);

// Whether `name` is one of those `pattern` stands for: each kAnyNumber is one digit or more.
bool MatchesNamePattern(std::string_view name, std::string_view pattern);

// For each key, the number of its group (0, 1, ... in the order groups first appear).
std::vector<int> GroupsOfKeys(const std::vector<std::string>& keys);

}  // namespace rastelle
