// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "app/Form1.h"
#include "fakes/TestEnvironment.h"

namespace rastelle::test {

// The main window after its start-up, over test services.
struct StartedForm {
  TestServices t;
  Form1 f{t.ctx};
  StartedForm() { f.Form_Load(); }
};

}  // namespace rastelle::test
