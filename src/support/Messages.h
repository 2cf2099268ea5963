// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Message boxes that carry the application title, and the folder picker.

#include <string>

#include "platform/Ui.h"
#include "support/Context.h"

namespace rastelle {

MsgResult MsgBox(Context& ctx, const std::string& text, MsgButtons buttons = MsgButtons::OK,
                 MsgIcon icon = MsgIcon::None);

// Opens the folder picker at startFolder. Returns the chosen folder without a trailing
// separator (the root stays "/"), or the empty text when the user cancels.
std::string BrowseForFolder(Context& ctx, const std::string& prompt, const std::string& startFolder);

}  // namespace rastelle
