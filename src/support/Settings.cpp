// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Settings.h"

#include "platform/SettingsStore.h"

namespace rastelle {

// Every read uses the same application name and section, so only the key tells values apart;
// defaultValue is passed on to the store.
std::string GetSetting(Context& ctx, const char* key, const std::string& defaultValue) {
  return ctx.sys.store.read(kSettingsApp, kSettingsSection, key, defaultValue);
}

// Writes under the same application name and section that GetSetting reads, so a later read with
// this key finds the value.
void SaveSetting(Context& ctx, const char* key, const std::string& value) {
  ctx.sys.store.write(kSettingsApp, kSettingsSection, key, value);
}

}  // namespace rastelle
