// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/DesktopNotification.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QGuiApplication>
#include <QVariantMap>

namespace rastelle {

namespace {
constexpr const char* kService = "org.freedesktop.Notifications";
constexpr const char* kPath = "/org/freedesktop/Notifications";
}  // namespace

bool SendDesktopNotification(const QString& program, const QString& summary, const QString& body) {
  QDBusConnection bus = QDBusConnection::sessionBus();
  // Only a service already running: asking for one would have the bus start it.
  if (!bus.isConnected() || !bus.interface() || !bus.interface()->isServiceRegistered(kService).value()) return false;
  QDBusMessage notify = QDBusMessage::createMethodCall(kService, kPath, kService, "Notify");
  const QString entry = QGuiApplication::desktopFileName();
  QVariantMap hints;
  if (!entry.isEmpty()) hints.insert("desktop-entry", entry);
  // the program's name, no notification it replaces, icon, summary, body, no actions, hints,
  // and the server's own timeout
  notify << program << 0u << entry << summary << body << QStringList() << hints << -1;
  return bus.send(notify);  // no waiting for its answer
}

}  // namespace rastelle
