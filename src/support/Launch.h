// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// Handing files to the desktop and waiting for the processes they start.

#include <chrono>
#include <string>

#include "base/Durations.h"
#include "platform/Shell.h"
#include "support/Context.h"

namespace rastelle {

// The failure number and text recorded for a shell result from 0 to 32.
struct LaunchFailure {
  long number;
  const char* description;
};
LaunchFailure LaunchFailureFor(long shellResult);

// Hands the file to the shell with the verb. Returns the shell result unchanged; a
// refusal (0 to 32) is recorded in the pending failure, never raised.
long GShell(Context& ctx, const std::string& file, int showCommand, const std::string& parameters,
            const std::string& directory, const std::string& operation);

// Opens the file and waits, pumping events every 100 ms, until its process ends; returns
// its exit code. A refused launch returns at once (with 0). A process still running after
// `limit` is ended, and the wait fails with kConverterStopped.
long ShellAndWait(Context& ctx, const std::string& file, int showCommand, const std::string& directory,
                  std::chrono::milliseconds limit);

inline constexpr int kPollMs = 100;
inline constexpr int kShowNormal = 5;      // the window of what is opened shows as usual
inline constexpr long kLastRefusal = 32;   // shell results up to this one are refusals

}  // namespace rastelle
