// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary batch files read by the interpreter: every line is expanded, split and checked
// as it would be run (nothing runs), and the interpreter always answers.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "cmd/BatchInterpreter.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::ostringstream out, err;
  rastelle::cmd::BatchInterpreter interpreter(out, err, /*dryRun=*/true);
  const int code = interpreter.run(std::string(reinterpret_cast<const char*>(data), size));
  if (code < 0 || code > 255) __builtin_trap();
  return 0;
}
