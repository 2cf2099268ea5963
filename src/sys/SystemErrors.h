// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Operating-system errors as the runtime's failures.

#include <string>

#include "base/Failure.h"

namespace rastelle {

// The failure for errno value `error` met while working on `path`.
Failure FailureFromErrno(int error, const std::string& path);

}  // namespace rastelle
