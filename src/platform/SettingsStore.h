// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The per-user settings store: text values under (application, section, key).

#include <string>

namespace rastelle {

class SettingsStore {
 public:
  virtual ~SettingsStore() = default;
  // The stored text (even when empty), or the default when the key does not exist.
  virtual std::string read(const std::string& app, const std::string& section, const std::string& key,
                           const std::string& defaultValue) = 0;
  virtual void write(const std::string& app, const std::string& section, const std::string& key,
                     const std::string& value) = 0;
  // Every key of the section gone.
  virtual void removeSection(const std::string& app, const std::string& section) = 0;
};

}  // namespace rastelle
