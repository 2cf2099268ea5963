#pragma once
// Quiet tests of what a path names: they never fail, every failure answers false.

#include <string>

#include "support/Context.h"

namespace rastelle {

// True when the last-modification time of the path can be read.
bool HasFile(Context& ctx, const std::string& path);
// True when the path names an existing folder.
bool GetAttrQuiet(Context& ctx, const std::string& path);

}  // namespace rastelle
