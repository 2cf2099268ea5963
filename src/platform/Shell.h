// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing a file to the desktop, the way a double click would, and following the process
// that it started.

#include <chrono>
#include <string>

namespace rastelle {

using ProcessHandle = long;  // 0: no process

struct LaunchResult {
  long code = 0;                // above 32: success; 0 to 32: the failure codes below
  ProcessHandle process = 0;    // the started process, when there is one to follow
};

namespace shellcode {
inline constexpr long kFileNotFound = 2;
inline constexpr long kPathNotFound = 3;
inline constexpr long kAccessDenied = 5;
inline constexpr long kOutOfMemory = 8;
inline constexpr long kBadFormat = 11;
inline constexpr long kNoAssociation = 31;
inline constexpr long kSuccess = 42;
}  // namespace shellcode

inline constexpr long kStillActive = 259;

class Shell {
 public:
  virtual ~Shell() = default;
  // verb "open" or "" opens; a batch file runs under the program's command interpreter in
  // `directory`, an executable runs with `parameters`, anything else opens in the
  // desktop's application for it. A surrounding pair of double quotes on `file` is removed.
  virtual LaunchResult execute(const std::string& verb, const std::string& file, const std::string& parameters,
                               const std::string& directory, int showCommand) = 0;
  // The process's exit code, or kStillActive while it runs; fails for an unknown handle.
  virtual long exitCode(ProcessHandle process) = 0;
  // Waits up to `limit` for the process to end, sleeping meanwhile; true when it has ended.
  virtual bool waitForExit(ProcessHandle process, std::chrono::milliseconds limit) = 0;
  // Ends the process and everything it started.
  virtual void endProcess(ProcessHandle process) = 0;
  // Ends every process started here that still runs.
  virtual void endAll() = 0;
  // What each batch file started from now on (until the next call; empty: nothing) may read
  // once from a pipe of its own, whose descriptor its environment names: Ghostscript's
  // argument file with a document's password, which no disk, command line or environment
  // value may hold (see protocol/Passwords.h).
  virtual void handBatchesPassword(const std::string& /*argumentFile*/) {}
};

}  // namespace rastelle
