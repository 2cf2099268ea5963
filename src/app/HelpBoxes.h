// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The texts of the Help menu's boxes.

#include <string>
#include <vector>

#include "controls/Controls.h"
#include "platform/Environment.h"

namespace rastelle {

// The program's name and version, its licence and the libraries it works with as this
// system has them.
std::string AboutText(const std::string& productName, const std::vector<LibraryVersion>& libraries);

// Every key of the menus (the menus' letters and the items' shortcuts) and of the window.
std::string ShortcutsText(const MenuBar& bar);

}  // namespace rastelle
