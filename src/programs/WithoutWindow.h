// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// What the program does from a terminal without opening a window: its usage, its version, a
// mistake in the command line, or a conversion.

#include "app/CommandLine.h"

namespace rastelle {

// Runs `line` unless it asks for the window; the exit status. Loads no toolkit library
// beyond Qt's core (the settings file, the program's folder).
int RunWithoutWindow(int argc, char** argv, const CommandLine& line);

}  // namespace rastelle
