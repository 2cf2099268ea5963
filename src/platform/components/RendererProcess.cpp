// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/components/RendererProcess.h"

#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <optional>

#include "base/Conversions.h"
#include "base/Durations.h"
#include "base/Errors.h"
#include "platform/posix/ConverterOutput.h"
#include "protocol/RenderLimits.h"
#include "sys/PathParts.h"
#include "sys/Spawn.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

constexpr int kPumpMs = 20;  // how often the window handles its events during a wait

// Counts every renderer started by this program and never falls; `started()` reads it.
std::atomic<long> startedRenderers{0};

// How a program that found no memory where it had to dies: poppler aborts, or uses a picture
// it could not allocate.
bool IsFault(int signal) { return signal == SIGSEGV || signal == SIGBUS || signal == SIGABRT; }

// Reads like "name: the page needs more than" followed by the limit's text.
std::string NeedsMoreMemory(const std::string& what) {
  return what + ": the page needs more than " + MemoryText(RendererMemoryLimit()) + " of memory";
}

}  // namespace

// The memory limit is fixed at start, so the pool can drop renderers started under another one.
// The child talks over one end of a socket pair given as its stdin. A negative pid from `Spawn` is
// taken as the negated errno.
RendererProcess::RendererProcess(const RendererSetup& setup) : setup_(setup), memoryLimit_(RendererMemoryLimit()) {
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
  ++startedRenderers;
}

long RendererProcess::started() { return startedRenderers; }

bool RendererProcess::answerArrived() const {
  // A zero timeout makes this a pure check. A dead child's closed end is also readable, so
  // "arrived" may mean its end.
  pollfd ready{channel_, POLLIN, 0};
  return running() && ::poll(&ready, 1, 0) > 0;
}

RendererProcess::~RendererProcess() { stop(); }

// Closing the channel and resetting the pid make a second call do nothing.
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

void RendererProcess::refuseAnswer(const std::string& what) {
  stopAndRaise(static_cast<long>(Err::ConverterFailed), what + ": the page renderer gave an answer out of turn");
}

void RendererProcess::send(const render::Message& request) {
  // Reset for each request, so a large-page notice about an earlier page cannot make a later crash
  // read as out of memory.
  largePage_ = false;
  if (!running() || !render::WriteMessage(channel_, request)) {
    // Marked lost so the pool's `open` may retry with another renderer.
    lost_ = true;
    stopAndRaise(static_cast<long>(Err::ConverterFailed), "The page renderer is not running");
  }
  // Answered requests add to what is owed; others mark an unclaimed request ahead until one that
  // waits for those ahead is sent.
  if (render::Answered(request))
    ++owed_;
  else
    unclaimedAhead_ = true;
  if (render::WaitsForAhead(request)) unclaimedAhead_ = false;
}

render::Message RendererProcess::ask(const render::Message& request, std::chrono::seconds limit,
                                     const std::string& what) {
  send(request);
  render::Message message = answer(limit, what);
  // Anything but ok stops the renderer before the failure is raised.
  if (message.front() != render::kOk) refuseAnswer(what);
  return message;
}

int RendererProcess::open(const std::string& path, const std::string& password) {
  const std::string what = NameOf(path);
  // The password is sent even when empty, so the answer always has two fields: ok and a page count
  // of zero or more.
  const render::Message message = ask({"open", path, password}, PageTimeLimit(), what);
  const std::optional<int> pages = message.size() == 2 ? ParseWhole<int>(message[1]) : std::nullopt;
  if (!pages || *pages < 0) refuseAnswer(what);
  return *pages;
}

void RendererProcess::settle(const std::string& what) {
  // Each owed answer must be ok or the greeting. Any readable data left afterwards, an extra
  // answer or the child's end, is refused.
  while (owed_ > 0) {
    const render::Message message = answer(PageTimeLimit(), what);
    if (message.front() != render::kOk && message.front() != render::kReady) refuseAnswer(what);
  }
  if (answerArrived()) refuseAnswer(what);  // more than it owed, or its end
}

render::Message RendererProcess::answer(std::chrono::seconds limit, const std::string& what) {
  // One deadline covers the whole answer, across large-page notices and page messages.
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    const render::Message message = next(deadline, limit, what);
    if (message.front() == render::kLarge) {
      largePage_ = true;
      continue;
    }
    if (message.front() == render::kMemory) stopAndRaise(static_cast<long>(Err::OutOfMemory), NeedsMoreMemory(what));
    // Page messages come ahead of the final answer and do not settle what is owed.
    const bool last = message.front() != render::kPage;
    if (last && owed_ > 0) --owed_;
    if (message.front() != render::kFail) return message;
    // A failure reads as three fields: the tag, an error number and a text. It is raised without
    // stopping the renderer, which answered in turn.
    const std::optional<long> number = message.size() == 3 ? ParseWhole<long>(message[1]) : std::nullopt;
    if (!number) refuseAnswer(what);
    throw Failure(*number, message[2]);
  }
}

render::Message RendererProcess::next(std::chrono::steady_clock::time_point deadline, std::chrono::seconds limit,
                                      const std::string& what) {
  for (;;) {
    if (!running()) stopAndRaise(static_cast<long>(Err::ConverterFailed), what + ": the page renderer is not running");
    pollfd ready{channel_, POLLIN, 0};
    // Waits in 20 ms slices, pumping between them. A 60-second limit allows about 3000 pumps.
    const int n = ::poll(&ready, 1, kPumpMs);
    if (n > 0) break;
    if (std::chrono::steady_clock::now() >= deadline)
      stopAndRaise(static_cast<long>(Err::ConverterStopped), what + ": the page took longer than " + DurationText(limit));
    if (setup_.pump) setup_.pump();
  }
  std::optional<render::Message> message = render::ReadMessage(channel_);
  if (message && !message->empty()) return *std::move(message);
  // A failed or empty read means the child has ended. It is killed and reaped here, and its pid
  // cleared so `stop` does not kill it again.
  int status = 0;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, &status, 0);
  pid_ = -1;
  const bool signalled = WIFSIGNALED(status);
  // Only a SIGKILL, such as one sent from outside, counts as lost and lets `open` retry.
  lost_ = signalled && WTERMSIG(status) == SIGKILL;
  // A fault signal after a large-page notice is taken as out of memory; any other end is a plain
  // stop.
  if (signalled && largePage_ && IsFault(WTERMSIG(status)))
    stopAndRaise(static_cast<long>(Err::OutOfMemory), NeedsMoreMemory(what));
  stopAndRaise(static_cast<long>(Err::ConverterFailed),
               what + ": the page renderer stopped" +
                   (signalled ? " (signal " + std::to_string(WTERMSIG(status)) + ")" : std::string{}));
}

}  // namespace rastelle
