// SPDX-License-Identifier: MIT
// Desktop notifications through the freedesktop notification service on the session bus
// (org.freedesktop.Notifications' Notify), asked asynchronously: the answer, or its absence, comes
// back to the event loop, which writes the fallback line where the call failed.
#include "platform/notifications.h"

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusPendingCallWatcher>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include "platform/doscalls.h"

namespace {

constexpr const char* SERVICE = "org.freedesktop.Notifications";
constexpr const char* PATH = "/org/freedesktop/Notifications";
constexpr const char* INTERFACE = "org.freedesktop.Notifications";
// A service that has not answered by then is taken for none: the line goes to standard error
// while the episode is still news.
constexpr int ANSWER_TIMEOUT_MS = 5000;
// The service's own choice of how long it stays.
constexpr int SERVER_DEFAULT_EXPIRY = -1;
// The notification service's urgency levels: 0 low, 1 normal, 2 critical.
constexpr uchar NORMAL_URGENCY = 1;

void WriteFallback(const QByteArray& line) {
    DosPutMessage(STDERR_HANDLE, USHORT(qMin(line.size(), qsizetype(0xFFFF))), line.constData());
}

}  // namespace

void SendDesktopNotification(const char* summary, const char* body, const char* fallbackLine) {
    const QByteArray fallback(fallbackLine);
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        WriteFallback(fallback);
        return;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(SERVICE, PATH, INTERFACE, "Notify");
    QVariantMap hints;
    hints.insert("urgency", QVariant::fromValue(NORMAL_URGENCY));
    hints.insert("desktop-entry", QString(NOTIFICATION_APP_NAME));
    call << QString(NOTIFICATION_APP_NAME) << uint(0) << QString(NOTIFICATION_APP_NAME)
         << QString::fromUtf8(summary) << QString::fromUtf8(body) << QStringList() << hints
         << int(SERVER_DEFAULT_EXPIRY);
    // Not even a name owner is looked for first: the bus answers a name nobody owns with an error
    // at once, which comes back as any other failure does.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, ANSWER_TIMEOUT_MS));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [fallback](QDBusPendingCallWatcher* finished) {
                         if (finished->isError()) {
                             WriteFallback(fallback);
                         }
                         finished->deleteLater();
                     });
}
