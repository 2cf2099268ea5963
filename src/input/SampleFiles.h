#pragma once
// The example PDFs that come with the program.

#include "support/Context.h"

namespace rastelle {

// Records the sample files present now in the settings store.
void RecordSampleFiles(Context& ctx);

}  // namespace rastelle
