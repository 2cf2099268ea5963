// SPDX-License-Identifier: GPL-3.0-or-later
// Arbitrary stored settings read back by the window's start-up: each key's text comes from
// the input (fields separated by NUL). Start-up shows its reports and opens the window; it
// never crashes, whatever the settings file holds.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "app/Form1.h"
#include "fuzz/Quiet.h"
#include "support/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const char* const kKeys[] = {
      rastelle::key::kSnapshot, rastelle::key::kOption,     rastelle::key::kResolution, rastelle::key::kPages,
      rastelle::key::kCheck5,   rastelle::key::kOutputFolder, rastelle::key::kSlider2,  rastelle::key::kOption5,
      rastelle::key::kOption6,  rastelle::key::kLastFolderDot, rastelle::key::kLastFolder, rastelle::key::kExtension,
  };
  rastelle::fuzz::QuietServices services;
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::size_t start = 0;
  for (const char* key : kKeys) {
    if (start > input.size()) break;
    const std::size_t end = std::min(input.find('\0', start), input.size());
    services.store.write(rastelle::kSettingsApp, rastelle::kSettingsSection, key, input.substr(start, end - start));
    start = end + 1;
  }
  rastelle::Form1 form(services.ctx);
  form.Form_Load();
  return 0;
}
