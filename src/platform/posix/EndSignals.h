// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The signals that ask a running program to end from outside: SIGTERM (kill, a shutdown) and
// SIGHUP (logout, a closed terminal), and for a window the Ctrl-C of the terminal it was
// started from.

namespace rastelle {

// From now on these signals call `handler`, which may only do what a signal handler may. A
// signal that was ignored when the program started stays ignored: nohup ignores SIGHUP so
// that the run goes on after logout.
void CatchEndSignals(void (*handler)(int), bool withInterrupt);

}  // namespace rastelle
