// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include <sys/types.h>

#include <map>
#include <vector>

#include "platform/Shell.h"

namespace rastelle {

class PosixShell : public Shell {
 public:
  // interpreter: the program that runs batch files (rastelle-cmd beside the program).
  explicit PosixShell(std::string interpreter, std::string opener = "xdg-open");
  ~PosixShell() override;

  LaunchResult execute(const std::string& verb, const std::string& file, const std::string& parameters,
                       const std::string& directory, int showCommand) override;
  long exitCode(ProcessHandle process) override;
  bool waitForExit(ProcessHandle process, std::chrono::milliseconds limit) override;
  void endProcess(ProcessHandle process) override;
  void endAll() override;
  void handBatchesPassword(const std::string& argumentFile) override;

 private:
  LaunchResult start(std::vector<std::string> argv, const std::string& directory, bool follow, bool batch = false);
  void reapDetached();

  std::string interpreter_;
  std::string opener_;
  std::map<pid_t, long> followed_;  // pid -> exit code, kStillActive while it runs
  std::vector<pid_t> detached_;     // openers nobody waits for, reaped as they end
  std::string batchPassword_;       // the argument file the batch files started read from a pipe
};

}  // namespace rastelle
