// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Documents whose pages may take the same file names under the methods' own naming, so that
// a run converting documents side by side keeps them in list order, one after another, and
// names their pages exactly as a run of one document at a time does.

#include <string>
#include <vector>

namespace rastelle {

// For each name stem (a document's name cut at its first dot), the number of its group
// (0, 1, ... in the order groups first appear). Stems share a group when they are equal,
// when one is the other followed by digits only ("scan" and "scan1": page 11 of one and page
// 1 of the other are both "scan11"), or when they agree as far as a file name can hold.
std::vector<int> GroupsSharingNames(const std::vector<std::string>& stems);

}  // namespace rastelle
