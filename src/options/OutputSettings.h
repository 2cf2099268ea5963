// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The output choices as the settings store keeps them: their own section, "Output", one key
// each, the values spelled as on the command line. A key that is not there is its default.

#include <string>
#include <vector>

#include "output/OutputChoices.h"
#include "support/Context.h"

namespace rastelle {

inline constexpr const char* kOutputSection = "Output";

// The stored choices. A stored value that makes no sense is left at its default and named
// in `problems` ("Format: gif").
OutputChoices LoadOutputChoices(Context& ctx, std::vector<std::string>& problems);
// Stores every choice.
void SaveOutputChoices(Context& ctx, const OutputChoices& choices);

}  // namespace rastelle
