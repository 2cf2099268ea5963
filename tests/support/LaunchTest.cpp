// SPDX-License-Identifier: GPL-3.0-or-later
#include "support/Launch.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "base/Failure.h"
#include "fakes/RecordingShell.h"
#include "fakes/TestEnvironment.h"

namespace rastelle {
namespace {

using test::TempDir;
using test::TestServices;
namespace fs = std::filesystem;

// One row of the table: the result a launch returned, and the error number and message
// LaunchFailureFor is expected to give for it.
struct TableCase {
  long result;
  long number;
  const char* description;
};

class LaunchTableTest : public testing::TestWithParam<TableCase> {};

TEST_P(LaunchTableTest, MapsEveryRefusalToItsFailure) {
  const TableCase& c = GetParam();
  LaunchFailure f = LaunchFailureFor(c.result);
  EXPECT_EQ(f.number, c.number);
  EXPECT_STREQ(f.description, c.description);
}

// Results without a message of their own share this text but keep distinct numbers, as rows 1, 12
// and 25 show.
constexpr const char* kGeneric = "An error occurred occurred whilst trying to open or print the selected file.";
// Some results share a failure: 0 and 8 both give 7 "Out of memory", 5 and 26 share number 75 with
// different messages, and 29 and 30 share 285.
INSTANTIATE_TEST_SUITE_P(
    Table, LaunchTableTest,
    testing::Values(
        TableCase{0, 7, "Out of memory"}, TableCase{2, 53, "File not found"}, TableCase{3, 76, "Path not found"},
        TableCase{5, 75, "Path/file access error"}, TableCase{8, 7, "Out of memory"},
        TableCase{11, -2147220445, "The executable file is invalid or corrupt"},
        TableCase{26, 75, "A sharing violation occurred."},
        TableCase{27, -2147220429, "This file type does not have a valid file association."},
        TableCase{28, 286, "The file could not be opened due to time out. Please try again in a moment."},
        TableCase{29, 285,
                  "The file could not be opened because the DDE transaction failed. Please try again in a moment."},
        TableCase{30, 285,
                  "The file could not be opened because the target application is busy. Please try again in a "
                  "moment."},
        TableCase{31, -2147220425, "No application is associated with this file type."},
        TableCase{32, 48, "The specified dynamic-link library was not found."}, TableCase{1, -2147220455, kGeneric},
        TableCase{12, -2147220444, kGeneric}, TableCase{25, -2147220431, kGeneric}));

// Members are built in declaration order, so t and shell exist before ctx binds to them. Swapping
// the recording shell into the Services means GShell and ShellAndWait calls are captured, not run.
struct Recording {
  TestServices t;
  test::RecordingShell shell;
  Context ctx{Services{t.ui, t.store, t.files, t.env, t.pictures, shell, t.components}};
};

// The first two calls expect a show value of 0 (hidden). The second shows that a name holding
// ".EXE" anywhere, in any case, counts, and that parameters alone are enough. The third has
// neither parameters nor folder, so it shows normally with no directory. The .bat keeps the show
// value 3 it was given.
TEST(GShellTest, AnExeRunsHiddenUnlessItHasNeitherParametersNorFolder) {
  Recording r;
  GShell(r.ctx, "/tools/setup.exe", 3, "", "/work", "open");
  GShell(r.ctx, "/tools/Setup.EXE.bat", 5, "-x", "", "open");
  GShell(r.ctx, "/tools/setup.exe", 3, "", "", "open");
  GShell(r.ctx, "/tools/run.bat", 3, "", "/work", "open");
  ASSERT_EQ(r.shell.calls.size(), 4u);
  EXPECT_EQ(r.shell.calls[0].show, 0);
  EXPECT_EQ(r.shell.calls[1].show, 0);
  EXPECT_EQ(r.shell.calls[2].show, 1) << "the plain path always shows normally";
  EXPECT_EQ(r.shell.calls[2].directory, "");
  EXPECT_EQ(r.shell.calls[3].show, 3);
}

// Result 12 is handed back as it came, and the error kept in ctx is the number the table gives for
// 12, with GShell as its source. No message box is shown.
TEST(GShellTest, ARefusalIsRecordedNotRaisedAndTheResultComesBackUnchanged) {
  Recording r;
  r.shell.answer = {12, 0};
  EXPECT_EQ(GShell(r.ctx, "/x.doc", 1, "", "", "print"), 12);
  EXPECT_EQ(r.ctx.err.number, -2147220444);
  EXPECT_EQ(r.ctx.err.source, "rastelle-studio.GShell");
  EXPECT_TRUE(r.t.ui.boxes.empty());
}

TEST(ShellAndWaitTest, ClampsTheShowCommandAndOpensWithoutParameters) {
  Recording r;
  r.shell.answer = {42, 0};  // nothing to follow: one poll, then 0
  // Show values 7 and -1 both become 6, while 4 passes through unchanged. Each call polls once, so
  // the events are pumped three times in all.
  for (int show : {7, -1, 4}) EXPECT_EQ(ShellAndWait(r.ctx, "\"/w/a.bat\"", show, "/w/", std::chrono::seconds(1)), 0);
  ASSERT_EQ(r.shell.calls.size(), 3u);
  EXPECT_EQ(r.shell.calls[0].show, 6);
  EXPECT_EQ(r.shell.calls[1].show, 6);
  EXPECT_EQ(r.shell.calls[2].show, 4);
  EXPECT_EQ(r.shell.calls[0].verb, "open");
  EXPECT_EQ(r.shell.calls[0].parameters, "");
  EXPECT_EQ(r.t.ui.eventPumps, 3);
}

TEST(ShellAndWaitTest, AMissingBatchReturnsAtOnceWithFileNotFound) {
  TestServices t;
  TempDir dir;
  const long before = t.ui.sleptMs;
  // A stale error is set first, so the test proves that a missing batch overwrites it with 53.
  t.ctx.err = {5, "old", "old"};
  ShellAndWait(t.ctx, "\"" + dir.file("missing.bat") + "\"", 0, dir.path() + "/", std::chrono::seconds(5));
  EXPECT_EQ(t.ctx.err.number, 53);
  EXPECT_EQ(t.ctx.err.description, "File not found");
  // An unchanged sleep counter shows the missing file was found before any waiting began.
  EXPECT_EQ(t.ui.sleptMs, before) << "no wait";
  EXPECT_TRUE(t.ui.boxes.empty());
}

TEST(ShellAndWaitTest, WaitsForABatchPumpingEventsAndReturnsItsExitCode) {
  TestServices t;
  TempDir dir;
  // The batch takes about a second, creates "done" in the folder it was started in, and ends with
  // false. That last command's exit code of 1 is what ShellAndWait returns.
  dir.write("slow.bat", "@echo off\r\nsleep 1\r\nmd done\r\nfalse\r\n");
  long code = ShellAndWait(t.ctx, "\"" + dir.file("slow.bat") + "\"", 0, dir.path() + "/", std::chrono::minutes(1));
  EXPECT_EQ(code, 1) << "the last command's exit code";
  EXPECT_TRUE(fs::is_directory(dir.file("done"))) << "ran in the given folder";
  // Over roughly one second of waiting, the event pump must run between 8 and 30 times, which
  // bounds how often the wait polls.
  EXPECT_GE(t.ui.eventPumps, 8);
  EXPECT_LE(t.ui.eventPumps, 30);
  EXPECT_EQ(t.ctx.err.number, 0);
}

TEST(ShellAndWaitTest, AProcessThatNeverEndsIsStoppedAtTheLimit) {
  TestServices t;
  TempDir dir;
  dir.write("forever.bat", "sleep 1000\r\nmd never\r\n");
  try {
    // With a 400 ms limit, the wait has to end by throwing a Failure whose message names that
    // limit. Returning normally fails the test.
    ShellAndWait(t.ctx, "\"" + dir.file("forever.bat") + "\"", 0, dir.path() + "/", std::chrono::milliseconds(400));
    ADD_FAILURE() << "the wait ended by itself";
  } catch (const Failure& f) {
    EXPECT_EQ(f.number, -2147220991);
    EXPECT_EQ(f.description, "The converter did not finish within 400 milliseconds and was stopped.");
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  // "never" would only be created after the sleep, so its absence checks that the batch's later
  // command did not run.
  EXPECT_FALSE(fs::exists(dir.file("never"))) << "the batch was ended, not left running";
}

}  // namespace
}  // namespace rastelle
