// SPDX-License-Identifier: GPL-3.0-or-later
#include "sys/Spawn.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>

#include "sys/Io.h"

namespace rastelle {

// An empty argv gives -ENOENT without forking; every failure comes back as a negative errno, so
// the sign tells a failure from a pid.
pid_t Spawn(const SpawnRequest& request) {
  if (request.argv.empty()) return -ENOENT;
  std::vector<char*> argv;
  // The pointers point into request.argv; the child works on its own copy of this memory until the
  // exec.
  for (const auto& a : request.argv) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Made before the fork: the child may only make async-signal-safe calls.
  std::vector<char*> environment;
  if (!request.environment.empty()) {
    std::vector<std::string> names;
    // Each override name keeps its '=', so an override for PATH does not also drop an inherited
    // PATHX.
    for (const std::string& entry : request.environment) names.push_back(entry.substr(0, entry.find('=') + 1));
    // Inherited entries whose name is overridden are dropped and the overrides are appended after
    // them, so an overridden name appears only as its override.
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view ours(*entry);
      if (std::none_of(names.begin(), names.end(), [&](const std::string& name) { return ours.starts_with(name); }))
        environment.push_back(*entry);
    }
    for (const std::string& entry : request.environment) environment.push_back(const_cast<char*>(entry.c_str()));
    environment.push_back(nullptr);
  }

  // The pipe is close-on-exec: a successful exec closes the child's end and the parent's read sees
  // end of input, while a failed one writes its errno first.
  int report[2];  // the child writes its errno here when exec fails; closes on success
  if (::pipe2(report, O_CLOEXEC) != 0) return -errno;
  // Taken before the fork so the child can tell whether its parent died before PR_SET_PDEATHSIG
  // took effect.
  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid < 0) {
    int e = errno;
    ::close(report[0]);
    ::close(report[1]);
    return -e;
  }
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec.
    ::close(report[0]);
    ::prctl(PR_SET_PDEATHSIG, request.deathSignal);
    // If the parent is already gone, the death signal will never come, so the child leaves at
    // once.
    if (::getppid() != parent) ::_exit(127);
    if (request.newProcessGroup) {
      ::setpgid(0, 0);
    } else {
      // The terminal's Ctrl-C reaches the whole group: stopping is the parent's to handle,
      // and it ends its helpers itself.
      struct sigaction ignore {};
      ignore.sa_handler = SIG_IGN;
      ::sigaction(SIGINT, &ignore, nullptr);
    }
    if (request.memoryLimit > 0) {
      struct rlimit limit {};
      ::getrlimit(RLIMIT_AS, &limit);
      // The hard limit is lowered to the request but never raised above an existing finite one,
      // and the soft limit follows it.
      if (limit.rlim_max == RLIM_INFINITY || request.memoryLimit < limit.rlim_max) limit.rlim_max = request.memoryLimit;
      limit.rlim_cur = limit.rlim_max;
      ::setrlimit(RLIMIT_AS, &limit);
    }
    int fail = 0;
    // A failed chdir skips the exec and reports its errno through the pipe, just as a failed exec
    // does.
    if (!request.directory.empty() && ::chdir(request.directory.c_str()) != 0) fail = errno;
    if (!fail) {
      // Without a given input the child reads /dev/null instead of sharing the parent's input.
      if (request.stdinFd >= 0) {
        ::dup2(request.stdinFd, 0);
      } else if (int devNull = ::open("/dev/null", O_RDONLY); devNull >= 0) {
        ::dup2(devNull, 0);
        if (devNull != 0) ::close(devNull);
      }
      if (request.stdoutFd >= 0) ::dup2(request.stdoutFd, 1);
      if (request.stderrFd >= 0) ::dup2(request.stderrFd, 2);
      // Clearing FD_CLOEXEC lets these descriptors survive the exec under the same numbers.
      for (const int fd : request.inherited) ::fcntl(fd, F_SETFD, 0);
      ::execve(argv[0], argv.data(), environment.empty() ? environ : environment.data());
      fail = errno;
    }
    // The result of this write is ignored; if it fails, the parent sees end of input and returns
    // the pid of a child that exits with 127.
    ssize_t ignored = ::write(report[1], &fail, sizeof fail);
    (void)ignored;
    ::_exit(127);
  }
  ::close(report[1]);
  int childErrno = 0;
  // Blocks until the child execs or exits; a full errno means failure, and the child is reaped
  // before -errno is returned, so no zombie remains.
  const ssize_t n = ReadSome(report[0], &childErrno, sizeof childErrno);
  ::close(report[0]);
  if (n == sizeof childErrno) {
    WaitForExit(pid);
    return -childErrno;
  }
  return pid;
}

// A quote toggles grouping and marks a word as pending, so "" alone gives one empty word; a "b c"
// d gives a, b c and d.
std::vector<std::string> SplitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string current;
  bool inQuotes = false, pending = false;
  for (char c : line) {
    if (c == '"') {
      inQuotes = !inQuotes;
      pending = true;
    } else if ((c == ' ' || c == '\t') && !inQuotes) {
      if (pending) out.push_back(std::move(current));
      current.clear();
      pending = false;
    } else {
      current.push_back(c);
      pending = true;
    }
  }
  if (pending) out.push_back(std::move(current));
  return out;
}

// A normal exit gives its code, a signal gives 128 plus its number (SIGKILL gives 137), and any
// other status gives 1.
int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

std::optional<int> WaitForExitUntil(pid_t pid, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(pid, &status, WNOHANG);
    if (done == pid) return ExitCodeOf(status);
    // A waitpid error other than an interruption, such as an unknown child, counts as exit code 1.
    if (done < 0 && errno != EINTR) return 1;
    // The deadline is checked after each wait, so a child that is already done is reported even
    // past the deadline; otherwise it polls every 10 ms.
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    ::usleep(10'000);
  }
}

std::optional<std::string> OutputOf(const std::vector<std::string>& argv, std::chrono::milliseconds limit) {
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return std::nullopt;
  Fd reader(out[0]);
  Fd writer(out[1]);
  Fd nowhere(::open("/dev/null", O_WRONLY | O_CLOEXEC));  // its errors are not ours to show
  SpawnRequest request;
  request.argv = argv;
  request.stdoutFd = writer.get();
  request.stderrFd = nowhere.get();
  const pid_t pid = Spawn(request);
  // The parent's copy of the write end is closed right after the spawn, so the read sees end of
  // input once the child's end closes.
  writer.reset();
  if (pid < 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  std::string text;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    pollfd ready{reader.get(), POLLIN, 0};
    // Past the deadline poll is not called at all, and the zero counts as a timeout.
    const int polled = left.count() > 0 ? ::poll(&ready, 1, static_cast<int>(left.count())) : 0;
    if (polled < 0 && errno == EINTR) continue;
    // A timeout or a poll error kills and reaps the child, so nothing outlives the call.
    if (polled <= 0) {
      ::kill(pid, SIGKILL);
      WaitForExit(pid);
      return std::nullopt;
    }
    char buffer[4096];
    const ssize_t n = ReadSome(reader.get(), buffer, sizeof buffer);
    // End of input or a read error ends the reading; the exit code then decides the result.
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  // Waits only for the time left; a child that closed its output but keeps running is killed.
  const std::optional<int> code = WaitForExitUntil(pid, deadline);
  if (!code) {
    ::kill(pid, SIGKILL);
    WaitForExit(pid);
  }
  // An empty code compares unequal to 0, so a child killed here also gives nothing.
  if (code != 0) return std::nullopt;
  return text;
}

// Calls waitpid again when a signal interrupts it; any other error returns 1.
int WaitForExit(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0)
    if (errno != EINTR) return 1;
  return ExitCodeOf(status);
}

}  // namespace rastelle
