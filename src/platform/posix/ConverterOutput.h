// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

namespace rastelle {

// Where what the converters and renderers print goes: nowhere, or with RASTELLE_DEBUG set,
// to the end of converters.log in the program's cache folder
// (${XDG_CACHE_HOME:-~/.cache}/rastelle-studio). A descriptor (close-on-exec) for the child's
// output and errors, or -1.
int OpenConverterOutput();

}  // namespace rastelle
