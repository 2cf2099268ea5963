// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <QSettings>
#include <map>
#include <memory>

#include "platform/SettingsStore.h"

namespace rastelle {

// One INI file per application name in the user's configuration folder, one group per
// section. Every write reaches the file at once. A file that cannot be read gives the
// defaults; a write that cannot reach the file is dropped.
class QtSettingsStore : public SettingsStore {
 public:
  std::string read(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& defaultValue) override;
  void write(const std::string& app, const std::string& section, const std::string& key,
             const std::string& value) override;
  void removeSection(const std::string& app, const std::string& section) override;

  static QString FileFor(const std::string& app);

 private:
  QSettings& settingsFor(const std::string& app);
  std::map<std::string, std::unique_ptr<QSettings>> files_;
};

}  // namespace rastelle
