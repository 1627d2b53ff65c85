#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QString>

namespace korvane {

// Desktop notifications through the session's notification service
// (org.freedesktop.Notifications, method Notify), under the application name "Korvane". A
// notification is sent without waiting for the service's answer, so that the window never waits
// for it; when it cannot be shown (no session bus, no service, an error) Failed says why, once
// for that notification, and nothing else happens.
class DesktopNotifier final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kAnswerWithinMs = 10'000;

    explicit DesktopNotifier(QDBusConnection bus, QObject* parent = nullptr);

    void Notify(const QString& summary, const QString& body);

  signals:
    // The service shows the notification under its number `id`.
    void Shown(uint id);
    void Failed(const QString& why);

  private:
    QDBusConnection bus_;
};

}  // namespace korvane
