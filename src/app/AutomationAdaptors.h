#pragma once

#include <QDBusAbstractAdaptor>

namespace korvane {

class CKorvaneApp;

// The automation service on the session bus: the application object at /Application with
// OpenPorts and ClosePorts, and the capture document at /Document, which has no members.
inline constexpr const char* kAutomationService = "org.korvane.Korvane";

class ApplicationAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.korvane.Korvane.Application")
  public:
    explicit ApplicationAdaptor(CKorvaneApp& app);

  public slots:
    bool OpenPorts();
    bool ClosePorts();

  private:
    CKorvaneApp& app_;
};

class DocumentAdaptor final : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.korvane.Korvane.Document")
    Q_CLASSINFO("D-Bus Introspection",
                "  <interface name=\"org.korvane.Korvane.Document\">\n  </interface>\n")
  public:
    explicit DocumentAdaptor(QObject* document) : QDBusAbstractAdaptor(document) {}
};

// Registers the service and both objects; false when no session bus is reachable.
bool RegisterAutomation(CKorvaneApp& app, QObject& documentObject);

}  // namespace korvane
