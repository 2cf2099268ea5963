// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The hand over push buttons and the arrow elsewhere, never replacing the hourglass.

#include "controls/Controls.h"

namespace rastelle {

void ResetPointer(Form& form);  // window, frames and text fields
void HandPointer(Form& form);   // push buttons

}  // namespace rastelle
