// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <string>
#include <vector>

#include "platform/Shell.h"

namespace rastelle::test {

// A shell that records its calls and answers with a fixed result; nothing is started.
class RecordingShell : public Shell {
 public:
  struct Call {
    std::string verb, file, parameters, directory;
    int show;
  };
  LaunchResult execute(const std::string& verb, const std::string& file, const std::string& parameters,
                       const std::string& directory, int show) override {
    calls.push_back({verb, file, parameters, directory, show});
    return answer;
  }
  long exitCode(ProcessHandle) override { return kStillActive; }
  bool waitForExit(ProcessHandle, std::chrono::milliseconds) override { return false; }
  void endProcess(ProcessHandle) override {}
  void endAll() override {}

  std::vector<Call> calls;
  LaunchResult answer{42, 0};
};

}  // namespace rastelle::test
