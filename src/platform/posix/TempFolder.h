#pragma once

#include <string>

namespace rastelle {

// $TEMP when it is set and not empty. Otherwise this user's private folder,
// $XDG_RUNTIME_DIR/rastelle-studio or /tmp/rastelle-studio-<uid>, made with mode 0700 and
// refused unless it is a real folder of this user that nobody else may use: the program
// deletes files there.
std::string TempFolder();

}  // namespace rastelle
