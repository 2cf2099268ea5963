// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <map>
#include <string>
#include <tuple>

#include "platform/SettingsStore.h"
#include "support/Settings.h"

namespace rastelle::test {

// Keeps settings in memory under (app, section, key) triples. `writes` counts each write() and
// removeSection() call, so a test can tell whether and how often the program stored anything; the
// test's own set() leaves the count alone.
class MemorySettings : public SettingsStore {
 public:
  std::string read(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& defaultValue) override {
    // A missing triple yields defaultValue and adds nothing, so reading never changes what has()
    // reports.
    auto it = values_.find({app, section, key});
    return it == values_.end() ? defaultValue : it->second;
  }
  void write(const std::string& app, const std::string& section, const std::string& key,
             const std::string& value) override {
    values_[{app, section, key}] = value;
    ++writes;
  }
  void removeSection(const std::string& app, const std::string& section) override {
    // Drops every key of that app's section. It still counts as one write when the section held
    // nothing.
    std::erase_if(values_, [&](const auto& entry) {
      return std::get<0>(entry.first) == app && std::get<1>(entry.first) == section;
    });
    ++writes;
  }
  // Whether any key of the section is there.
  bool hasSection(const std::string& app, const std::string& section) const {
    // A section counts as present only while at least one of its keys is stored, since sections
    // are not kept apart from their keys.
    for (const auto& entry : values_)
      if (std::get<0>(entry.first) == app && std::get<1>(entry.first) == section) return true;
    return false;
  }

  // The program's own section.
  void set(const std::string& key, const std::string& value) { values_[{kSettingsApp, kSettingsSection, key}] = value; }
  bool has(const std::string& key) const { return values_.count({kSettingsApp, kSettingsSection, key}) > 0; }
  std::string get(const std::string& key) const {
    auto it = values_.find({kSettingsApp, kSettingsSection, key});
    // "<absent>" lets a test tell a missing key from one stored as an empty string.
    return it == values_.end() ? "<absent>" : it->second;
  }
  int writes = 0;

 private:
  std::map<std::tuple<std::string, std::string, std::string>, std::string> values_;
};

}  // namespace rastelle::test
