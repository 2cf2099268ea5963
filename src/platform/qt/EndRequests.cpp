// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/EndRequests.h"

#include <fcntl.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cerrno>

#include "platform/posix/EndSignals.h"

namespace rastelle {

namespace {

int wakeUp = -1;  // the pipe's end a signal writes to; the event loop reads the other

void WakeTheEventLoop(int) {
  const int saved = errno;
  const char byte = 1;
  (void)!::write(wakeUp, &byte, 1);
  errno = saved;
}

}  // namespace

void EndOnSignals(std::function<void()> end) {
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
  wakeUp = ends[1];
  auto* notifier = new QSocketNotifier(ends[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, notifier, [fd = ends[0], end = std::move(end)] {
    char bytes[16];
    while (::read(fd, bytes, sizeof bytes) > 0) {
    }
    end();
  });
  CatchEndSignals(WakeTheEventLoop, true);
}

}  // namespace rastelle
