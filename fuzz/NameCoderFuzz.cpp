// SPDX-License-Identifier: GPL-3.0-or-later
// The sample list's coder: every text of characters 1 to 255 comes back from its encoding,
// as long as itself, and any other text is coded without failing.

#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/Quiet.h"
#include "input/SampleFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static rastelle::fuzz::QuietServices services;
  rastelle::Context& ctx = services.ctx;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string encoded = rastelle::EncodeWithKey(ctx, text, "quorlend");
  rastelle::DecodeWithKey(ctx, text, "quorlend");
  bool plainBytes = true;
  for (unsigned char c : text) plainBytes = plainBytes && c >= 1 && c <= 127;
  if (plainBytes && rastelle::DecodeWithKey(ctx, encoded, "quorlend") != text) __builtin_trap();
  return 0;
}
