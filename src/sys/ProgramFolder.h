// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Where the running program's file is, to find the programs that are installed beside it.

#include <string>

namespace rastelle {

// The path of the program file `name` in the folder of the running program's file (links
// followed), or `name` alone when that folder cannot be told.
std::string ProgramBeside(const std::string& name);

}  // namespace rastelle
