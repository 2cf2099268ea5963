// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/posix/EndSignals.h"

#include <signal.h>

namespace rastelle {

namespace {

// The current action is read first, and a signal is left alone when it is ignored or when that
// action cannot be read.
void CatchUnlessIgnored(int signal, void (*handler)(int)) {
  struct sigaction current {};
  if (::sigaction(signal, nullptr, &current) != 0 || current.sa_handler == SIG_IGN) return;
  struct sigaction action {};
  // With sa_flags left at zero there is no SA_RESTART, so a blocking call cut short by the signal
  // fails with EINTR instead of going on.
  action.sa_handler = handler;
  ::sigemptyset(&action.sa_mask);
  ::sigaction(signal, &action, nullptr);
}

}  // namespace

void CatchEndSignals(void (*handler)(int), bool withInterrupt) {
  CatchUnlessIgnored(SIGTERM, handler);
  CatchUnlessIgnored(SIGHUP, handler);
  // SIGINT is caught only when the caller asks for it.
  if (withInterrupt) CatchUnlessIgnored(SIGINT, handler);
}

}  // namespace rastelle
