// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The length a file name may have on this system.

#include <cstddef>
#include <string>
#include <string_view>

namespace rastelle {

inline constexpr std::size_t kMaxNameBytes = 255;  // NAME_MAX

// `stem` followed by `rest`, with the stem shortened at a character boundary where the whole
// would be longer than a file name may be: a page image named after a PDF whose own name is
// already near the limit still gets a name, the page number and extension intact.
std::string FitName(std::string_view stem, std::string_view rest);

}  // namespace rastelle
