// The automation service on a private session bus (the test runs under dbus-run-session).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QElapsedTimer>
#include <algorithm>
#include <vector>

#include "AppTestSupport.h"
#include "AutomationAdaptors.h"
#include "CKorvaneApp.h"
#include "FileImage.h"
#include "SimulatedPortRegistry.h"

namespace korvane {
namespace {

// Calls a method of the service from a second connection, letting the service answer meanwhile;
// the first argument of the reply, or nothing when the call failed.
QVariant Call(const QString& path, const QString& interface, const QString& method) {
    QDBusConnection client = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "client");
    const QDBusMessage message =
        QDBusMessage::createMethodCall(kAutomationService, path, interface, method);
    QDBusPendingCall call = client.asyncCall(message, 10'000);
    QElapsedTimer clock;
    clock.start();
    while (!call.isFinished() && clock.elapsed() < 10'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    const QDBusMessage reply = call.reply();
    if (!call.isFinished() || reply.type() != QDBusMessage::ReplyMessage ||
        reply.arguments().isEmpty()) {
        return {};
    }
    return reply.arguments().first();
}

TEST(Automation, OpenPortsAndClosePortsOnTheSessionBus) {
    ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "no session bus";
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    test::TempDir recordings;
    app.recordingDirectory = recordings.path();
    app.SetInteractive(false);
    for (int c = 0; c < 2; ++c) {
        const std::string name = "sim:dbus" + std::to_string(c + 1);
        SimulatedPortRegistry::Instance().Add(name);
        app.Core().deviceMap.Set(c + 1, name);
    }
    QObject document;
    ASSERT_TRUE(RegisterAutomation(app, document));

    const QString application = "org.korvane.Korvane.Application";
    EXPECT_EQ(Call("/Application", application, "OpenPorts"), QVariant(true));
    EXPECT_TRUE(app.AnyPortOpen());
    // Again, while capturing: succeeds and changes nothing (it used to close both ports).
    for (int again = 0; again < 3; ++again) {
        EXPECT_EQ(Call("/Application", application, "OpenPorts"), QVariant(true));
        EXPECT_TRUE(app.Core().Device(0).IsCapturing());
        EXPECT_TRUE(app.Core().Device(1).IsCapturing());
    }
    EXPECT_EQ(Call("/Application", application, "ClosePorts"), QVariant(true));
    EXPECT_FALSE(app.AnyPortOpen());

    // Without a window nothing is asked: a port that cannot be opened fails the call.
    app.Core().deviceMap.Set(2, "sim:nobody");
    EXPECT_EQ(Call("/Application", application, "OpenPorts"), QVariant(false));
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_FALSE(app.AnyPortOpen());

    // Many calls in flight at once from two clients, opening and closing in turn: each is
    // answered, each succeeds, and the ports end as the last call left them.
    app.Core().deviceMap.Set(2, "sim:dbus2");
    QDBusConnection first = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "first");
    QDBusConnection second = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "second");
    std::vector<QDBusPendingCall> calls;
    for (int i = 0; i < 20; ++i) {
        QDBusConnection& client = i % 2 == 0 ? first : second;
        calls.push_back(client.asyncCall(
            QDBusMessage::createMethodCall(kAutomationService, "/Application", application,
                                           i % 4 < 2 ? "OpenPorts" : "ClosePorts")));
    }
    QElapsedTimer clock;
    clock.start();
    const auto allDone = [&] {
        return std::all_of(calls.begin(), calls.end(),
                           [](const QDBusPendingCall& call) { return call.isFinished(); });
    };
    while (!allDone() && clock.elapsed() < 20'000) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    ASSERT_TRUE(allDone());
    for (const QDBusPendingCall& call : calls) {
        const QDBusMessage reply = call.reply();
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        EXPECT_EQ(reply.arguments().value(0), QVariant(true));
    }
    EXPECT_FALSE(app.AnyPortOpen());  // the last two calls closed them

    // The document is an object whose interface has no members.
    const QString description =
        Call("/Document", "org.freedesktop.DBus.Introspectable", "Introspect").toString();
    EXPECT_NE(description.indexOf("<interface name=\"org.korvane.Korvane.Document\""), -1)
        << description.toStdString();
    const QString applicationDescription =
        Call("/Application", "org.freedesktop.DBus.Introspectable", "Introspect").toString();
    EXPECT_NE(applicationDescription.indexOf("<method name=\"OpenPorts\">"), -1);
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
