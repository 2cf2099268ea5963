// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <chrono>
#include <string>

namespace rastelle {

// "2 hours", "10 seconds", "400 milliseconds": a limit as the reports name it.
std::string DurationText(std::chrono::milliseconds limit);

}  // namespace rastelle
