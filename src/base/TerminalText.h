// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Text for a terminal. A file name may hold any bytes, and a terminal obeys the control
// characters among them: a name could recolour the screen, retitle the window or rewrite the
// line above. Written escaped, it shows what the name holds instead.

#include <string>
#include <string_view>

namespace rastelle {

// The text with every control character (below 32, 127, and U+0080 to U+009F) and every
// byte that is not valid UTF-8 written as "\xNN", one for each of its bytes ("\t", "\n" and
// "\r" for those three); the rest, other languages included, as it is.
std::string ForTerminal(std::string_view text);

}  // namespace rastelle
