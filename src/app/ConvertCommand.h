// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A conversion from the command line: the window's models with their saved settings and the
// command line's options on top, the same run, no window.

#include "app/CommandLine.h"
#include "platform/Console.h"
#include "platform/FolderWatch.h"
#include "platform/SettingsStore.h"
#include "platform/Workers.h"
#include "support/Context.h"

namespace rastelle {

// Reads the settings and never writes them: a command-line run leaves the window's settings
// as they are, also when several run at once. `defaultsOnly`: every key reads as never saved.
class ReadOnlySettings : public SettingsStore {
 public:
  explicit ReadOnlySettings(SettingsStore& store, bool defaultsOnly = false)
      : store_(store), defaultsOnly_(defaultsOnly) {}
  std::string read(const std::string& app, const std::string& section, const std::string& key,
                   const std::string& defaultValue) override {
    return defaultsOnly_ ? defaultValue : store_.read(app, section, key, defaultValue);
  }
  void write(const std::string&, const std::string&, const std::string&, const std::string&) override {}
  void removeSection(const std::string&, const std::string&) override {}

 private:
  SettingsStore& store_;
  bool defaultsOnly_;
};

inline constexpr int kExitConverted = 0;
inline constexpr int kExitFailed = 1;
inline constexpr int kExitUsage = 2;
inline constexpr int kExitBySignal = 128;  // plus the signal's number: 130 Ctrl-C, 143 SIGTERM, 129 SIGHUP

// Converts what the command line names, documents side by side in copies of the program that
// `workers` starts (none: one after another), or what comes into the folder it watches with
// `watch`; returns the exit status.
int RunConvertCommand(Context& ctx, Console& console, const CommandLine& line, Workers* workers = nullptr,
                      FolderWatch* watch = nullptr);

}  // namespace rastelle
