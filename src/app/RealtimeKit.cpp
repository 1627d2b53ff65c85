/*
 * Sends one blocking request over the system bus and reports whether it succeeded.
 */
#include "RealtimeKit.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace korvane {

bool RaiseThroughRealtimeKit(long threadId, int nice) {
    QDBusMessage call = QDBusMessage::createMethodCall(
        "org.freedesktop.RealtimeKit1", "/org/freedesktop/RealtimeKit1",
        "org.freedesktop.RealtimeKit1", "MakeThreadHighPriority");
    call << static_cast<qulonglong>(threadId) << nice;
    // Waits at most two seconds; a timeout or an absent bus yields an error message, hence false.
    const QDBusMessage reply = QDBusConnection::systemBus().call(call, QDBus::Block, 2000);
    return reply.type() == QDBusMessage::ReplyMessage;
}

}  // namespace korvane
