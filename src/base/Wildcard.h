// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// File name patterns with the Windows rules: '*' and '?', letters compared without case,
// and "*.*" matching every name.

#include <string_view>

namespace rastelle {

bool HasWildcards(std::string_view text);
bool MatchesPattern(std::string_view name, std::string_view pattern);

}  // namespace rastelle
