// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Launch.h"

#include <array>

#include "base/AsciiCase.h"
#include "base/Errors.h"
#include "platform/Ui.h"
#include "support/PathHelpers.h"

namespace rastelle {

namespace {

constexpr long kApplicationBase = -2147221504;  // the first application-defined failure number
constexpr long kShellBase = kApplicationBase + 1048;

// Maps a shell result code to the failure number and text recorded for it.
struct TableRow {
  long result;
  LaunchFailure failure;
};

// Results 0 and 8 share one number, and so do 29 and 30, so only the text tells those apart.
constexpr std::array<TableRow, 13> kLaunchFailures{{
    {0, {7, "Out of memory"}},
    {2, {53, "File not found"}},
    {3, {76, "Path not found"}},
    {5, {75, "Path/file access error"}},
    {8, {7, "Out of memory"}},
    {11, {kShellBase + 11, "The executable file is invalid or corrupt"}},
    {26, {75, "A sharing violation occurred."}},
    {27, {kShellBase + 27, "This file type does not have a valid file association."}},
    {28, {286, "The file could not be opened due to time out. Please try again in a moment."}},
    {29, {285, "The file could not be opened because the DDE transaction failed. Please try again in a moment."}},
    {30, {285, "The file could not be opened because the target application is busy. Please try again in a moment."}},
    {31, {kShellBase + 31, "No application is associated with this file type."}},
    {32, {48, "The specified dynamic-link library was not found."}},
}};

// Case-insensitive, and ".EXE" is found anywhere in the name, not only at its end.
bool ContainsExe(const std::string& file) { return UpperAscii(file).find(".EXE") != std::string::npos; }

LaunchResult Launch(Context& ctx, const std::string& file, int showCommand, const std::string& parameters,
                const std::string& directory, const std::string& operation) {
  // When both parameters and directory are empty, the call below passes 1 whatever showCommand is,
  // including this override.
  if (ContainsExe(file)) showCommand = 0;
  LaunchResult result{};
  try {
    if (parameters.empty() && directory.empty())
      result = ctx.sys.shell.execute(operation, file, "", "", 1);
    else
      result = ctx.sys.shell.execute(operation, file, parameters, directory, showCommand);
  } catch (...) {
    result = {};  // a launch that failed outright counts as out of resources
  }
  // A refused launch is recorded in ctx.err and not raised, and the result is still returned. A
  // code above kLastRefusal leaves ctx.err untouched.
  if (result.code >= 0 && result.code <= kLastRefusal) {
    LaunchFailure f = LaunchFailureFor(result.code);
    ctx.err = {f.number, StripExtension(ctx.app.exeName) + ".GShell", f.description};
  }
  return result;
}

}  // namespace

// A linear search over the 13 rows. An unlisted result, e.g. 99, gives kShellBase + 99 with the
// general text.
LaunchFailure LaunchFailureFor(long shellResult) {
  for (const auto& row : kLaunchFailures)
    if (row.result == shellResult) return row.failure;
  return {kShellBase + shellResult, "An error occurred occurred whilst trying to open or print the selected file."};
}

// ctx.err is not cleared here, so after a launch that succeeds, any earlier pending failure is
// still there.
long GShell(Context& ctx, const std::string& file, int showCommand, const std::string& parameters,
            const std::string& directory, const std::string& operation) {
  return Launch(ctx, file, showCommand, parameters, directory, operation).code;
}

long ShellAndWait(Context& ctx, const std::string& file, int showCommand, const std::string& directory,
                  std::chrono::milliseconds limit) {
  // A value outside 0 to 6 becomes 6, e.g. -1 or 9. With an empty directory, Launch passes 1
  // anyway.
  if (showCommand < 0 || showCommand > 6) showCommand = 6;
  ctx.err.clear();
  const LaunchResult launched = Launch(ctx, file, showCommand, "", directory, "open");
  // A refused launch returns 0, as does a process that exits with 0; only ctx.err tells them
  // apart.
  if (ctx.err.number != 0) return 0;

  if (!launched.process) {  // nothing to follow: one round of the loop
    ctx.sys.ui.doEvents();
    ctx.sys.ui.sleepMs(kPollMs);
    return 0;
  }
  // The steady clock keeps changes to the wall clock from moving the deadline. With a limit of 0,
  // the first still-running check stops the converter.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  long code = 0;
  for (;;) {
    code = ctx.sys.shell.exitCode(launched.process);
    ctx.sys.ui.doEvents();
    if (code != kStillActive) return code;
    if (std::chrono::steady_clock::now() >= deadline) {
      // The process is ended before raising, so no converter outlives the failure.
      ctx.sys.shell.endProcess(launched.process);
      Raise(Err::ConverterStopped, "The converter did not finish within " + DurationText(limit) + " and was stopped.");
    }
    // Sleep until the next poll, but wake as soon as the process ends.
    ctx.sys.shell.waitForExit(launched.process, std::chrono::milliseconds(kPollMs));
  }
}

}  // namespace rastelle
