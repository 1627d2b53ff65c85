#include "AutomationAdaptors.h"

#include <QApplication>
#include <QDBusConnection>

#include "CKorvaneApp.h"

namespace korvane {

ApplicationAdaptor::ApplicationAdaptor(CKorvaneApp& app) : QDBusAbstractAdaptor(&app), app_(app) {}

namespace {

// A call that arrives while the window shows a modal dialog (the configuration, a question, a
// file dialog) would change the channels under it: it is refused.
bool DialogOpen() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr &&
           QApplication::activeModalWidget() != nullptr;
}

}  // namespace

bool ApplicationAdaptor::OpenPorts() {
    // Nor while a capture file is read: it is about to replace the capture.
    if (DialogOpen() || app_.IsLoading()) {
        return false;
    }
    // Ports that capture already stay as they are: a second call succeeds and changes nothing.
    if (app_.AnyPortOpen()) {
        return true;
    }
    return app_.OnOpenPorts();
}

bool ApplicationAdaptor::ClosePorts() {
    if (DialogOpen() || app_.IsLoading()) {
        return false;
    }
    return app_.ClosePorts();
}

bool RegisterAutomation(CKorvaneApp& app, QObject& documentObject) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    new ApplicationAdaptor(app);           // owned by the application object
    new DocumentAdaptor(&documentObject);  // owned by the document object
    return bus.registerObject("/Application", &app) &&
           bus.registerObject("/Document", &documentObject) &&
           bus.registerService(kAutomationService);
}

}  // namespace korvane
