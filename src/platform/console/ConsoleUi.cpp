// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/console/ConsoleUi.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>
#include <utility>

#include "base/Errors.h"
#include "base/TerminalText.h"
#include "platform/posix/EndSignals.h"
#include "sys/WriteThenRename.h"
#include "sys/SystemErrors.h"

namespace rastelle {

namespace {

// The number of the last stop signal caught, 0 when none waits. doEvents takes it with exchange,
// so each signal is acted on once, and a second signal arriving first overwrites the first.
std::atomic<int> stopSignal{0};
static_assert(std::atomic<int>::is_always_lock_free, "set from a signal handler");

// The handler only stores the number; all the work waits for doEvents.
void OnStopSignal(int signal) { stopSignal = signal; }

// Loops over short writes until all of `text` is written to `fd` (the error output unless told).
// Any error, EINTR included, or a write of zero drops the rest without a word.
void Write(const std::string& text, int fd = 2) {
  const char* data = text.data();
  std::size_t size = text.size();
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n <= 0) return;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

// A box's text as one line: its line breaks become spaces.
std::string OneLine(std::string text) {
  // Two passes: CR and LF become spaces, then each run of spaces shrinks to one, so
  // "Saved\r\n\r\nDone" becomes "Saved Done".
  for (char& c : text)
    if (c == '\r' || c == '\n') c = ' ';
  std::string out;
  for (char c : text)
    if (!(c == ' ' && !out.empty() && out.back() == ' ')) out.push_back(c);
  return out;
}

}  // namespace

ConsoleUi::ConsoleUi(bool quiet, std::function<void(int)> onStop)
    : quiet_(quiet), terminal_(::isatty(2) == 1), onStop_(std::move(onStop)) {}

// sa_flags stays zero, so there is no SA_RESTART, and a blocked read() returns EINTR on Ctrl-C.
// input and saveInput rely on that to reach doEvents. Without `withInterrupt`, SIGINT keeps
// whatever handling it had.
void ConsoleUi::CatchStopSignals(bool withInterrupt) {
  if (withInterrupt) {
    struct sigaction action {};
    action.sa_handler = OnStopSignal;
    ::sigemptyset(&action.sa_mask);
    ::sigaction(SIGINT, &action, nullptr);
  }
  CatchEndSignals(OnStopSignal, false);
}

// Written even when quiet if it is a failure. A status bar on screen is wiped first and drawn
// again after, so the line never mixes with it.
void ConsoleUi::line(const std::string& text, bool failure) {
  if (quiet_ && !failure) return;
  // A copy, because status({}) empties status_.
  const std::string bar = status_;
  if (!bar.empty()) status({});
  Write(Shown(text) + "\n");
  if (!bar.empty()) status(bar);
}

std::string ConsoleUi::Shown(const std::string& text) const { return ForTerminal(names_ ? names_(text) : text); }

void ConsoleUi::output(const std::string& text) { Write(text, outputFd_); }

// Returns the bytes before the next `end`, without it. Bytes read past it stay in read_ for the
// next call. At end of input or on an error it returns nullopt, and text with no `end` after it is
// never returned.
std::optional<std::string> ConsoleUi::input(char end) {
  for (;;) {
    if (const std::size_t at = read_.find(end); at != std::string::npos) {
      std::string field = read_.substr(0, at);
      read_.erase(0, at + 1);
      return field;
    }
    char buffer[4096];
    const ssize_t n = ::read(0, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) {
      doEvents();  // a stop signal ends the program here
      continue;
    }
    if (n <= 0) return std::nullopt;
    read_.append(buffer, static_cast<std::size_t>(n));
  }
}

// "\r\033[K" sends the cursor to the start of the line and erases to its end, so each text
// replaces the last. Nothing is drawn off a terminal or when quiet.
void ConsoleUi::status(const std::string& text) {
  if (!terminal_ || quiet_) return;
  Write("\r\033[K" + Shown(text));
  status_ = text;
}

// Any text but "Done." counts as a complaint and is written as a failure, even when quiet.
// Held-back texts are still counted and remembered for said(), but not written.
MsgResult ConsoleUi::messageBox(const std::string& text, MsgButtons buttons, MsgIcon, const std::string&) {
  const bool done = text == "Done.";
  if (!done) ++complaints_;
  shown_.push_back(text);
  if (std::find(heldBack_.begin(), heldBack_.end(), text) == heldBack_.end()) line(OneLine(text), !done);
  // A question takes its default answer, the first button.
  return buttons == MsgButtons::YesNo ? MsgResult::Yes : MsgResult::OK;
}

bool ConsoleUi::said(const std::string& text) const {
  return std::find(shown_.begin(), shown_.end(), text) != shown_.end();
}

// Copies standard input into a PendingFile made for `path`, published with mode 0600 by commit. A
// read error throws at once, and input with no bytes at all fails as empty.
void ConsoleUi::saveInput(const std::string& path) {
  // A terminal would wait for someone to type a document.
  if (::isatty(0) == 1) Raise(Err::PathFileAccess, "it is a terminal, not a PDF document");
  PendingFile out(path, ".rastelle-input-");
  std::vector<char> buffer(1 << 20);
  bool empty = true;
  for (;;) {
    const ssize_t n = ::read(0, buffer.data(), buffer.size());
    // The check comes after the read, so the bytes read just as `out` reports an error are
    // dropped.
    if (n == 0 || out.error() != 0) break;
    if (n < 0 && errno == EINTR) {
      doEvents();  // Ctrl-C while a slow pipe fills
      continue;
    }
    if (n < 0) throw FailureFromErrno(errno, "-");
    out.write(buffer.data(), static_cast<std::size_t>(n));
    empty = false;
  }
  if (empty) Raise(Err::PathFileAccess, "it is empty");
  if (const int error = out.commit(0600); error != 0) throw FailureFromErrno(error, path);
}

std::string ConsoleUi::inputBox(const std::string&, const std::string&, const std::string& defaultAnswer) {
  return defaultAnswer;
}

std::string ConsoleUi::showOpen(const OpenFileRequest&) { return {}; }
std::string ConsoleUi::pickFolder(const std::string&, const std::string&) { return {}; }

// With no signal waiting, or no onStop_, nothing happens. Otherwise the bar is cleared,
// whenStopped_ runs once (the exchange empties it, so a later stop skips it), then onStop_ gets
// the signal.
void ConsoleUi::doEvents() {
  const int stop = stopSignal.exchange(0);
  if (!stop || !onStop_) return;
  // Whoever read our output may have gone with the terminal: writing to them must not end
  // the program before its work is cleared away.
  ::signal(SIGPIPE, SIG_IGN);
  status({});
  if (whenStopped_) std::exchange(whenStopped_, nullptr)();
  onStop_(stop);
}

// A signal is noticed only after the whole sleep.
void ConsoleUi::sleepMs(int milliseconds) {
  std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
  doEvents();
}

}  // namespace rastelle
