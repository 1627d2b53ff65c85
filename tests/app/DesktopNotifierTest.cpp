// Desktop notifications on a bus of the test's own: a dbus-daemon it starts, which starts no
// service of the machine's, with a small notification service that keeps what it was asked to
// show.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <vector>

#include "DesktopNotifier.h"

namespace korvane {
namespace {

// Runs the event loop until `condition` holds, at most ten seconds; whether it holds.
bool WaitFor(const std::function<bool()>& condition) {
    QDeadlineTimer deadline(10'000);
    // A condition that already holds returns before the event loop is run at all.
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    // Asked again because the last round of events can fulfil the condition just as the deadline
    // passes.
    return condition();
}

// org.freedesktop.Notifications as a service keeps it: every Notify's arguments, answered with
// the numbers 7, 8, ...
class FakeNotifications final : public QDBusVirtualObject {
  public:
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        // False tells Qt the message was not handled here, so a call to another interface or
        // method is not counted in `calls`.
        if (message.interface() != "org.freedesktop.Notifications" ||
            message.member() != "Notify") {
            return false;
        }
        // Stored before the reply is built, since the reply's number comes from the new size: the
        // first call makes it 1, and 6 + 1 gives 7.
        calls.push_back(message.arguments());
        connection.send(
            message.createReply(QVariant::fromValue(6u + static_cast<uint>(calls.size()))));
        return true;
    }
    QString introspect(const QString&) const override { return {}; }

    std::vector<QList<QVariant>> calls;
};

// Each test gets a fresh daemon. The fake service and the notifier's client are two separately
// named connections to it, both served by the test's one thread, so a call is answered only while
// WaitFor runs the event loop.
class DesktopNotifierTest : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        const QString config = folder.filePath("bus.conf");
        QFile file(config);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // The daemon picks a socket name of its own inside the temporary folder. With no service
        // directory configured, it has nothing to start when a name has no owner.
        file.write(QString("<busconfig><type>session</type><listen>unix:dir=%1</listen>"
                           "<auth>EXTERNAL</auth><policy context=\"default\">"
                           "<allow send_destination=\"*\" eavesdrop=\"true\"/>"
                           "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>")
                       .arg(folder.path())
                       .toUtf8());
        // Closing flushes the buffered text, so the daemon finds the whole configuration when it
        // starts.
        file.close();
        // Without forking, the daemon stays this QProcess's child, so TearDown can kill it. The
        // printed address is the only way to learn the socket it picked.
        bus.start("dbus-daemon", {"--config-file=" + config, "--nofork", "--print-address"});
        ASSERT_TRUE(bus.waitForStarted(10'000)) << "dbus-daemon does not start";
        // A started process may not be listening yet; the address line shows that it is, and
        // waiting for a complete line avoids reading half an address.
        ASSERT_TRUE(WaitFor([this] { return bus.canReadLine(); })) << "no address printed";
        address = QString::fromUtf8(bus.readLine()).trimmed();
        service = QDBusConnection::connectToBus(address, "notify-test-service");
        ASSERT_TRUE(service.isConnected()) << address.toStdString();
        ASSERT_TRUE(service.registerVirtualObject("/org/freedesktop/Notifications", &fake));
        ASSERT_TRUE(service.registerService("org.freedesktop.Notifications"));
    }
    void TearDown() override {
        // Qt keeps connections by name, and connecting under a name still in use returns the old
        // connection. Without these two calls the next test would get one to a daemon already
        // killed.
        QDBusConnection::disconnectFromBus("notify-test-service");
        QDBusConnection::disconnectFromBus("notify-test-client");
        bus.kill();
        bus.waitForFinished(10'000);
    }
    [[nodiscard]] QDBusConnection Client() const {
        return QDBusConnection::connectToBus(address, "notify-test-client");
    }

    QTemporaryDir folder;
    QProcess bus;
    QString address;
    // QDBusConnection has no default constructor; this placeholder is unconnected until SetUp
    // assigns the real one.
    QDBusConnection service{"none"};
    FakeNotifications fake;
};

TEST_F(DesktopNotifierTest, TheServiceGetsTheSummaryAndBodyUnderTheApplicationsName) {
    DesktopNotifier notifier(Client());
    std::optional<uint> shown;
    std::vector<QString> failures;
    QObject::connect(&notifier, &DesktopNotifier::Shown, [&](uint id) { shown = id; });
    QObject::connect(&notifier, &DesktopNotifier::Failed,
                     [&](const QString& why) { failures.push_back(why); });
    notifier.Notify("Parity errors", "COM2: 3 parity errors at 14:02:11");
    // Sent without waiting: the service, on this thread too, has not seen it yet.
    EXPECT_TRUE(fake.calls.empty());
    ASSERT_TRUE(WaitFor([&] { return shown.has_value(); }));
    ASSERT_EQ(fake.calls.size(), 1u);
    const QList<QVariant>& call = fake.calls.front();
    ASSERT_EQ(call.size(), 8);
    EXPECT_EQ(call[0].toString(), "Korvane");
    EXPECT_EQ(call[1].toUInt(), 0u);  // replaces none
    EXPECT_EQ(call[3].toString(), "Parity errors");
    EXPECT_EQ(call[4].toString(), "COM2: 3 parity errors at 14:02:11");
    EXPECT_EQ(call[7].toInt(), -1);  // the service's own time
    // The first call's number, 6 + 1, brought back through the reply to the Shown signal.
    EXPECT_EQ(*shown, 7u);
    EXPECT_TRUE(failures.empty());
}

TEST_F(DesktopNotifierTest, WithoutAServiceItFailsQuietlyWithAReason) {
    // Only the name is given up; the connection and the fake object stay. The notifier addresses
    // the name, so its call finds no owner and `calls` stays empty.
    ASSERT_TRUE(service.unregisterService("org.freedesktop.Notifications"));
    DesktopNotifier notifier(Client());
    std::vector<QString> failures;
    QObject::connect(&notifier, &DesktopNotifier::Failed,
                     [&](const QString& why) { failures.push_back(why); });
    notifier.Notify("Port lost", "COM1: device removed");
    ASSERT_TRUE(WaitFor([&] { return !failures.empty(); }));
    EXPECT_TRUE(failures.front().startsWith("Desktop notification not shown: "))
        << failures.front().toStdString();
    EXPECT_TRUE(failures.front().contains("org.freedesktop.Notifications"))
        << failures.front().toStdString();
    EXPECT_TRUE(fake.calls.empty());
}

TEST_F(DesktopNotifierTest, WithoutABusItFailsQuietlyToo) {
    // No socket exists at this path, so the notifier is given a connection that was never
    // established. The fixture's own bus runs but is not used here.
    DesktopNotifier notifier(QDBusConnection::connectToBus(
        QString("unix:path=%1/no-such-bus").arg(QCoreApplication::applicationDirPath()),
        "notify-test-nowhere"));
    std::vector<QString> failures;
    QObject::connect(&notifier, &DesktopNotifier::Failed,
                     [&](const QString& why) { failures.push_back(why); });
    notifier.Notify("Silence", "COM1 silent for 60 s");
    EXPECT_TRUE(failures.empty());  // said from the event loop, not from inside Notify
    ASSERT_TRUE(WaitFor([&] { return !failures.empty(); }));
    EXPECT_TRUE(failures.front().startsWith("Desktop notification not shown: "));
    // TearDown does not know this name, so the test removes it itself.
    QDBusConnection::disconnectFromBus("notify-test-nowhere");
}

}  // namespace
}  // namespace korvane

// QProcess, the D-Bus connections and WaitFor's event loop need an application object, so it is
// made before any test runs and outlives them all.
int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
