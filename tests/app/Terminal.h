// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The program run from a terminal, as the command line's tests run it: each run's status and
// what it said, in a folder of its own with its own settings and runtime folders.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <filesystem>
#include <string>
#include <vector>

#include "fakes/Fixtures.h"
#include "fakes/TestEnvironment.h"
#include "sys/Spawn.h"

namespace rastelle::test {

struct Outcome {
  int status = -1;
  std::string out, err;
};

// The program as a user runs it from a terminal with no display: its own settings folder,
// its own runtime folder.
struct Terminal {
  TempDir dir;
  ScopedEnv display{"DISPLAY", nullptr}, wayland{"WAYLAND_DISPLAY", nullptr}, platform{"QT_QPA_PLATFORM", nullptr};
  ScopedEnv config{"XDG_CONFIG_HOME", dir.file("config").c_str()};
  ScopedEnv runtime{"XDG_RUNTIME_DIR", dir.file("runtime").c_str()};
  ScopedEnv tmpdir{"TMPDIR", dir.file("tmp").c_str()};
  Terminal() {
    std::filesystem::create_directories(dir.file("config"));
    std::filesystem::create_directories(dir.file("tmp"));
    std::filesystem::create_directories(dir.file("runtime"));
    std::filesystem::permissions(dir.file("runtime"), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace);
    std::filesystem::create_directories(dir.file("out"));
  }
  // Where the running copies keep their private folders.
  std::string workFolders() const { return dir.file("tmp/rastelle-studio-" + std::to_string(::geteuid())); }
  // ownGroup: as a shell with job control starts it, so that the terminal's Ctrl-C can be
  // sent to the whole group.
  // input: a file of the folder given as the standard input.
  pid_t start(std::vector<std::string> args, const std::string& name = "run", bool ownGroup = false,
              const std::string& input = "") {
    args.insert(args.begin(), BUILD_DIR "/rastelle-studio");
    SpawnRequest request{args, dir.path(), ownGroup};
    const int in = input.empty() ? -1 : ::open(dir.file(input).c_str(), O_RDONLY | O_CLOEXEC);
    request.stdinFd = in;
    const int out = ::open(dir.file(name + ".out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const int err = ::open(dir.file(name + ".err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    request.stdoutFd = out;
    request.stderrFd = err;
    const pid_t pid = Spawn(request);
    ::close(out);
    ::close(err);
    if (in >= 0) ::close(in);
    return pid;
  }
  Outcome finish(pid_t pid, const std::string& name = "run") {
    Outcome o;
    o.status = WaitForExit(pid);
    o.out = ReadFile(dir.file(name + ".out"));
    o.err = ReadFile(dir.file(name + ".err"));
    return o;
  }
  Outcome run(const std::vector<std::string>& args) { return finish(start(args)); }
  // The run within a minute, or its status is that of the kill that ended it: a run that
  // should have been refused but goes on (a watch, a pipe read for ever) fails its test.
  Outcome runWithinAMinute(const std::vector<std::string>& args) {
    const pid_t pid = start(args);
    std::optional<int> status = WaitForExitUntil(pid, std::chrono::steady_clock::now() + std::chrono::seconds(60));
    if (!status) {
      ::kill(pid, SIGKILL);
      status = WaitForExit(pid);
    }
    return {*status, ReadFile(dir.file("run.out")), ReadFile(dir.file("run.err"))};
  }
  std::vector<std::string> outputs() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.file("out")))
      names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::string pdf(const std::string& name, int pages) {
    std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
    EXPECT_TRUE(MakePdf(dir.file(name), pages));
    return dir.file(name);
  }
};

// The lines of a report that name this status.
inline int ReportLines(const std::string& report, const std::string& status) {
  int lines = 0;
  for (std::size_t at = 0; (at = report.find("\"status\":\"" + status + "\"", at)) != std::string::npos; ++at) ++lines;
  return lines;
}

}  // namespace rastelle::test
