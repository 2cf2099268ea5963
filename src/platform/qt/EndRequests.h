// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The window's answer to a request to end from outside (SIGTERM, SIGHUP, Ctrl-C in its
// terminal): the event loop hears of it and ends the program as closing the window does.

#include <functional>

namespace rastelle {

// From now on those signals call `end` from the event loop of the running application.
void EndOnSignals(std::function<void()> end);

}  // namespace rastelle
