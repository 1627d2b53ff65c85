/*
 * Turns a notification into an asynchronous D-Bus call and its answer into a signal, Shown or
 * Failed. Both signals are emitted from the event loop and not from inside Notify, so one has to
 * be running. Calls in flight share nothing but the bus connection, so several can wait at the
 * same time.
 */
#include "DesktopNotifier.h"

#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QStringList>
#include <QVariantMap>

namespace korvane {

namespace {
const char* const kService = "org.freedesktop.Notifications";
const char* const kPath = "/org/freedesktop/Notifications";
const char* const kInterface = "org.freedesktop.Notifications";
const char* const kNotShown = "Desktop notification not shown: ";
}  // namespace

DesktopNotifier::DesktopNotifier(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(std::move(bus)) {}

void DesktopNotifier::Notify(const QString& summary, const QString& body) {
    if (!bus_.isConnected()) {
        const QString why =
            bus_.lastError().isValid() ? bus_.lastError().message() : QString("no session bus");
        // Said from the event loop, as an answer would be: the caller's step ends first.
        QMetaObject::invokeMethod(
            this, [this, why] { emit Failed(kNotShown + why); }, Qt::QueuedConnection);
        return;
    }
    // The service checks the argument types as well as their order: 0u goes out as an unsigned and
    // -1 as a signed 32-bit integer.
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, "Notify");
    // app_name, replaces_id, app_icon, summary, body, actions, hints, expire_timeout (-1: the
    // service's own).
    call << QString("Korvane") << 0u << QString("korvane") << summary << body << QStringList()
         << QVariantMap() << -1;
    // With the notifier as parent, a watcher still waiting dies with it and emits nothing. No
    // answer within kAnswerWithinMs ends as an error reply.
    auto* watcher = new QDBusPendingCallWatcher(bus_.asyncCall(call, kAnswerWithinMs), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this](QDBusPendingCallWatcher* finished) {
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    emit Failed(kNotShown + reply.error().message());
                } else {
                    emit Shown(reply.value());
                }
                // Deleted later because the watcher is still emitting its own signal here.
                finished->deleteLater();
            });
}

}  // namespace korvane
