// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A document read from the standard input ("-") is converted from a copy in the run's work
// folder. Its pages are named as those of stdin.pdf; the terminal and the report name it "-",
// as the user did: the copy's path means nothing to anyone and is gone when the run ends.

#include <string>
#include <string_view>

#include "support/Context.h"

namespace rastelle {

inline constexpr std::string_view kStandardInputName = "stdin.pdf";

// The path the copy of the standard input takes.
std::string StandardInputCopy(Context& ctx);

// The text with each path of a copy of the standard input written as "-": this run's copy,
// or that of the run that feeds this one as a worker.
std::string WithStandardInputNamed(Context& ctx, std::string text);

}  // namespace rastelle
