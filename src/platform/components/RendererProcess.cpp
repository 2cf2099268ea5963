// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "base/Durations.h"
#include "base/Errors.h"
#include "platform/posix/ConverterOutput.h"
#include "platform/posix/Spawn.h"
#include "platform/posix/SystemErrors.h"
#include "protocol/RenderLimits.h"

namespace rastelle {

namespace {

constexpr int kPumpMs = 20;  // how often the window handles its events during a wait

// How a program that found no memory where it had to dies: poppler aborts, or uses a picture
// it could not allocate.
bool IsFault(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT; }

std::string NeedsMoreMemory(const std::string& what) {
  return what + ": the page needs more than " + MemoryText(RendererMemoryLimit()) + " of memory";
}

}  // namespace

RendererProcess::RendererProcess(const RendererSetup& setup) : setup_(setup) {
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) throw FailureFromErrno(errno, setup.program);
  SpawnRequest request;
  request.argv = {setup.program};
  request.stdinFd = ends[1];
  // Poppler's own messages ("Out of memory", syntax errors) are for debugging only.
  const int output = OpenConverterOutput();
  request.stdoutFd = request.stderrFd = output;
  const pid_t pid = Spawn(request);
  if (output >= 0) ::close(output);
  ::close(ends[1]);
  if (pid < 0) {
    ::close(ends[0]);
    throw FailureFromErrno(-pid, setup.program);
  }
  pid_ = pid;
  channel_ = ends[0];
}

RendererProcess::~RendererProcess() { stop(); }

void RendererProcess::stop() {
  if (channel_ >= 0) ::close(channel_);
  channel_ = -1;
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    WaitForExit(pid_);
  }
  pid_ = -1;
}

void RendererProcess::stopAndRaise(long number, const std::string& text) {
  stop();
  throw Failure(number, text);
}

void RendererProcess::send(const render::Message& request) {
  largePage_ = false;
  if (!running() || !render::WriteMessage(channel_, request))
    stopAndRaise(static_cast<long>(Err::ConverterFailed), "The page renderer is not running");
}

render::Message RendererProcess::answer(std::chrono::seconds limit, const std::string& what) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const render::Message message = next(deadline, limit, what);
    if (message.front() == render::kLarge) {
      largePage_ = true;
      continue;
    }
    if (message.front() == render::kMemory) stopAndRaise(static_cast<long>(Err::OutOfMemory), NeedsMoreMemory(what));
    if (message.front() == render::kFail && message.size() >= 3) throw Failure(std::stol(message.at(1)), message.at(2));
    return message;
  }
}

render::Message RendererProcess::next(std::chrono::steady_clock::time_point deadline, std::chrono::seconds limit,
                                      const std::string& what) {
  for (;;) {
    if (!running()) stopAndRaise(static_cast<long>(Err::ConverterFailed), what + ": the page renderer is not running");
    pollfd ready{channel_, POLLIN, 0};
    const int n = ::poll(&ready, 1, kPumpMs);
    if (n > 0) break;
    if (std::chrono::steady_clock::now() >= deadline)
      stopAndRaise(static_cast<long>(Err::ConverterStopped), what + ": the page took longer than " + DurationText(limit));
    if (setup_.pump) setup_.pump();
  }
  std::optional<render::Message> message = render::ReadMessage(channel_);
  if (message && !message->empty()) return *std::move(message);
  int status = 0;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  const bool signalled = WIFSIGNALED(status);
  if (signalled && largePage_ && IsFault(WTERMSIG(status)))
    stopAndRaise(static_cast<long>(Err::OutOfMemory), NeedsMoreMemory(what));
  stopAndRaise(static_cast<long>(Err::ConverterFailed),
               what + ": the page renderer stopped" +
                   (signalled ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : std::string{}));
}

}  // namespace rastelle
