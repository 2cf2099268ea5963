// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/HoverPointer.h"

namespace rastelle {

// Both functions leave the hourglass in place, so a busy form keeps showing it while the pointer
// moves.
void ResetPointer(Form& form) {
  if (form.mousePointer() != pointer::kHourglass) form.setMousePointer(pointer::kDefault);
}

void HandPointer(Form& form) {
  if (form.mousePointer() != pointer::kHourglass) form.setMousePointer(pointer::kCustom);
}

}  // namespace rastelle
