// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/PosixShell.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "sys/Spawn.h"

namespace rastelle {
namespace {

using test::TempDir;
namespace fs = std::filesystem;

// Waits for a followed process and returns its exit code.
long Finish(PosixShell& shell, ProcessHandle h) {
  // Polls exitCode every 10 ms while it reports kStillActive. There is no timeout, so a process
  // that never ends hangs the test. The handle must come from execute on the same shell.
  long code;
  while ((code = shell.exitCode(h)) == kStillActive) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return code;
}

// A program that writes each of its arguments on a line of args.txt in its working folder.
void WriteArgsRecorder(const TempDir& dir, const std::string& name) {
  // The loop's output is redirected to args.txt relative to the current folder, so the file lands
  // in whatever working folder the launch gave it. Exit 3 lets a test tell the recorder's own exit
  // code from a launch code.
  dir.write(name, "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > args.txt\nexit 3\n");
  // owner_all replaces every permission bit and gives the owner execute rights, so the script can
  // be started directly.
  fs::permissions(dir.file(name), fs::perms::owner_all);
}

// The batch file makes a folder with a relative name. Finding it under work shows the interpreter
// ran with the given folder as its current one, not the batch file's folder.
TEST(PosixShellTest, RunsABatchFileUnderTheInterpreterInTheGivenFolder) {
  TempDir dir;
  fs::create_directory(dir.file("work"));
  dir.write("job.BAT", "@echo off\r\nmd made-here\r\n");
  PosixShell shell(CMD_PATH);
  // The file is passed wrapped in quotes, and its extension is upper case.
  LaunchResult r = shell.execute("open", "\"" + dir.file("job.BAT") + "\"", "", dir.file("work"), 0);
  // Codes of 32 and below are refusals, as RefusalsUseTheShellCodes shows, so anything above means
  // the launch went ahead.
  ASSERT_GT(r.code, 32);
  ASSERT_NE(r.process, 0);
  EXPECT_EQ(Finish(shell, r.process), 0);
  EXPECT_TRUE(fs::is_directory(dir.file("work/made-here")));
}

TEST(PosixShellTest, RunsAnExecutableDirectlyWithItsParametersUntouched) {
  TempDir dir;
  WriteArgsRecorder(dir, "record");
  PosixShell shell(CMD_PATH);
  // The parameters carry quotes, a shell variable, a semicolon, backticks and non-ASCII bytes. The
  // recorded lines show that quoting splits them into words, but nothing is expanded or run by a
  // shell.
  LaunchResult r = shell.execute("", dir.file("record"), "plain \"with space\" $HOME ;ls `id` \xc3\xa9", dir.path(), 1);
  ASSERT_GT(r.code, 32);
  // 3 is the recorder's own exit status, so the exit code seen is the launched program's.
  EXPECT_EQ(Finish(shell, r.process), 3);
  EXPECT_EQ(test::ReadFile(dir.file("args.txt")), "plain\nwith space\n$HOME\n;ls\n`id`\n\xc3\xa9\n");
}

TEST(PosixShellTest, OpensFoldersAndDocumentsWithTheDesktopOpener) {
  TempDir dir;
  WriteArgsRecorder(dir, "opener");
  dir.write("notes.txt", "x");
  // The second constructor argument is the desktop opener. Here it is the recorder, so args.txt
  // shows exactly what the shell handed to it.
  PosixShell shell(CMD_PATH, dir.file("opener"));
  for (const std::string& target : {dir.file("notes.txt"), dir.path()}) {
    LaunchResult r = shell.execute("", "\"" + target + "\"", "", dir.path(), 5);
    EXPECT_GT(r.code, 32);
    // An opened target gives process 0, so there is no handle to wait on.
    EXPECT_EQ(r.process, 0) << "nothing to wait for";
    // Because nothing can be waited on, the opener's output is polled for up to about two seconds
    // (200 × 10 ms) before the final check.
    for (int i = 0; i < 200 && test::ReadFile(dir.file("args.txt")) != target + "\n"; ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(test::ReadFile(dir.file("args.txt")), target + "\n");
  }
}

// The opener path does not exist, so the document cases below meet no opener at all.
TEST(PosixShellTest, RefusalsUseTheShellCodes) {
  TempDir dir;
  dir.write("notes.txt", "x");
  dir.write("job.bat", "echo x\r\n");
  PosixShell shell(CMD_PATH, dir.file("no-such-opener"));
  // The folder exists but the file does not, giving 2. In the next line the folder itself is
  // missing, giving 3.
  EXPECT_EQ(shell.execute("open", dir.file("missing.bat"), "", "", 0).code, 2);
  EXPECT_EQ(shell.execute("open", dir.file("missing/x.bat"), "", "", 0).code, 3);
  // An empty file name counts as a missing file.
  EXPECT_EQ(shell.execute("open", "", "", "", 0).code, 2);
  // The print verb on a text file has no handler, giving 31.
  EXPECT_EQ(shell.execute("print", dir.file("notes.txt"), "", "", 0).code, 31);
  EXPECT_EQ(shell.execute("open", dir.file("notes.txt"), "", "", 0).code, 31) << "no opener on this desktop";
  // An existing batch file with a missing working folder also gives 3.
  EXPECT_EQ(shell.execute("open", dir.file("job.bat"), "", dir.file("missing-folder"), 0).code, 3);
}

// The batch sleeps 30 seconds before making a folder. Ending it must return within 5 seconds, and
// the folder must never appear, so the sleep is ended along with the interpreter.
TEST(PosixShellTest, EndingAProcessEndsWhatItStarted) {
  TempDir dir;
  dir.write("long.bat", "sleep 30\r\nmd finished\r\n");
  PosixShell shell(CMD_PATH);
  LaunchResult r = shell.execute("open", dir.file("long.bat"), "", dir.path(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  EXPECT_EQ(shell.exitCode(r.process), kStillActive);
  auto start = std::chrono::steady_clock::now();
  shell.endProcess(r.process);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_NE(shell.exitCode(r.process), kStillActive);
  EXPECT_FALSE(fs::exists(dir.file("finished")));
}

// The unusual 31.7 second duration makes the sleep's command line unique, so the /proc scan finds
// only leftovers from this test.
TEST(PosixShellTest, EndAllEndsEveryRunningBatchWithItsPrograms) {
  TempDir dir;
  dir.write("a.bat", "sleep 31.7\r\nmd a-finished\r\n");
  dir.write("b.bat", "sleep 31.7\r\nmd b-finished\r\n");
  PosixShell shell(CMD_PATH);
  LaunchResult a = shell.execute("open", dir.file("a.bat"), "", dir.path(), 0);
  LaunchResult b = shell.execute("open", dir.file("b.bat"), "", dir.path(), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  shell.endAll();
  EXPECT_NE(Finish(shell, a.process), 0);
  EXPECT_NE(Finish(shell, b.process), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  for (const auto& process : fs::directory_iterator("/proc")) {
    const std::string command = test::ReadFile(process.path().string() + "/cmdline");
    // The needle is built with an explicit length of 10 (5 + 1 + 4) so the NUL between "sleep" and
    // "31.7" is kept, matching /proc's NUL-separated argv.
    EXPECT_EQ(command.find(std::string("sleep\0" "31.7", 10)), std::string::npos) << "left running: " << process.path();
  }
}

// The terminal's Ctrl-C reaches a helper in the program's group too; stopping is the
// program's to handle. A helper still dies with the thread that started it.
TEST(SpawnTest, AHelperInTheProgramsGroupOutlivesCtrlCButNotItsParent) {
  using std::chrono::steady_clock;
  // helper starts at -1, so a failed Spawn inside the thread is caught by the ASSERT after join.
  pid_t helper = -1;
  std::thread([&] {
    helper = Spawn({{"/bin/sleep", "30"}, "", false});
    if (helper <= 0) return;
    ::kill(helper, SIGINT);
    // nullopt means the helper was still running 300 ms after SIGINT, so the interrupt did not end
    // it.
    EXPECT_EQ(WaitForExitUntil(helper, steady_clock::now() + std::chrono::milliseconds(300)), std::nullopt);
  }).join();
  ASSERT_GT(helper, 0);
  // Once its starting thread has ended, the helper is expected to die by SIGKILL, reported as 128
  // + 9 = 137.
  EXPECT_EQ(WaitForExitUntil(helper, steady_clock::now() + std::chrono::seconds(5)), 128 + SIGKILL);
}

// A helper asked what it is: its output only when it ends well and in time; a helper that
// hangs is ended at the limit.
TEST(SpawnTest, OutputOfIsWhatAProgramPrintsWhenItEndsWell) {
  using std::chrono::milliseconds;
  // output is nullopt wherever OutputOf should give nothing: a non-zero exit, a program that
  // cannot start, or one that outlives the limit.
  struct Case {
    std::vector<std::string> argv;
    std::optional<std::string> output;
  };
  // Stderr noise is left out of the result. Empty output is still a result, distinct from nullopt.
  // The last case prints before hanging, and that partial output is dropped when the 500 ms limit
  // ends it.
  const Case cases[] = {
      {{"/bin/sh", "-c", "echo 10.00.0; echo noise >&2"}, "10.00.0\n"},
      {{"/bin/sh", "-c", "printf ''"}, ""},
      {{"/bin/sh", "-c", "echo half; exit 3"}, std::nullopt},
      {{"/nonexistent/gs", "--version"}, std::nullopt},
      {{"/bin/sh", "-c", "echo early; exec sleep 30"}, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(OutputOf(c.argv, milliseconds(500)), c.output) << c.argv.back();
    // The 5 second bound checks that the hanging case is cut off near its limit instead of running
    // the full sleep 30.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5)) << c.argv.back();
  }
}

}  // namespace
}  // namespace rastelle
