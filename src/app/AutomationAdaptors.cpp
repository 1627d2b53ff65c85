#include "AutomationAdaptors.h"

#include <QDBusConnection>

#include "CKorvaneApp.h"

namespace korvane {

ApplicationAdaptor::ApplicationAdaptor(CKorvaneApp& app) : QDBusAbstractAdaptor(&app), app_(app) {}

bool ApplicationAdaptor::OpenPorts() {
    return app_.OnOpenPorts();
}

bool ApplicationAdaptor::ClosePorts() {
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
