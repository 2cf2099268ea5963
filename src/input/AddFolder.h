#pragma once
// Choosing a folder, and (with the folder scan) collecting a folder tree.

#include <string>

#include "support/Context.h"

namespace rastelle {

// Opens the folder picker at startFolder. Returns the chosen folder without a trailing
// separator (the root stays "/"), or the empty text when the user cancels.
std::string BrowseForFolder(Context& ctx, const std::string& prompt, const std::string& startFolder);

}  // namespace rastelle
