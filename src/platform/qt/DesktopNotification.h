// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// A desktop notification through the freedesktop notification service on the session bus.

#include <QString>

namespace rastelle {

// Sends the notification when a notification service is running; false when none is (no
// session bus, or nothing registered the service), and nothing is sent.
bool SendDesktopNotification(const QString& program, const QString& summary, const QString& body);

}  // namespace rastelle
