#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QThread>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>

#include "AppTestSupport.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CommandsFixture.h"
#include "FileImage.h"
#include "PseudoTerminal.h"
#include "StatusPane.h"

namespace korvane {
namespace {

bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 1000 && !condition(); ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    return condition();
}

// Whether what the pane shows is whole in it and the pane lies inside the window.
void ExpectReadableIn(const StatusPane* pane, const QWidget& window) {
    SCOPED_TRACE(pane->text().toStdString());
    EXPECT_TRUE(pane->isVisible());
    EXPECT_LE(pane->fontMetrics().horizontalAdvance(pane->text()), pane->contentsRect().width());
    const QRect shown(pane->mapTo(&window, QPoint(0, 0)), pane->size());
    EXPECT_TRUE(window.rect().contains(shown))
        << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

// Two identical adapters under their stable names, captured in a window 1024 pixels wide: one is
// unplugged and comes back. What each line says comes first and stays readable with the name
// the adapters are told apart by; every pane carries its whole text as a tooltip.
TEST(StatusLines, ReadableAtTenTwentyFourPixelsWithStableDeviceNames) {
    test::TempDir dir;
    const auto byId = dir / "serial/by-id";
    std::filesystem::create_directories(byId);
    const auto first = byId / "usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
    const auto second = byId / "usb-FTDI_FT232R_USB_UART_A10K5678-if00-port0";
    auto adapter = std::make_unique<test::PseudoTerminal>();
    test::PseudoTerminal other;
    std::filesystem::create_symlink(adapter->SlavePath(), first);
    std::filesystem::create_symlink(other.SlavePath(), second);
    test::MemoryProfile profile;
    profile.entries["Devices/COM1"] = first.string();
    profile.entries["Devices/COM2"] = second.string();
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    app.ReadProfile();
    app.recordingDirectory = dir / "recordings";
    for (int channel = 0; channel < 2; ++channel) {
        app.Core().Device(channel).protocolDetection = false;
    }
    CMainFrame frame(app);
    frame.show();
    frame.resize(1024, 700);  // wider than the test's screen may be
    ASSERT_TRUE(app.OnOpenPorts());

    adapter.reset();  // unplugged
    ASSERT_TRUE(WaitFor([&] { return frame.NoticePane(0)->isVisible(); }));
    emit app.RecordingStateChanged(
        "Recording to disk stopped (cannot write /home/somebody/.local/state/korvane/recordings/"
        "korvane-20240611-142233-0001.kov: No space left on device): the capture is only in "
        "memory. Save it.");
    frame.UpdateStatusPanes();
    QApplication::processEvents();
    EXPECT_EQ(frame.width(), 1024);

    const StatusPane* notice = frame.NoticePane(0);
    EXPECT_TRUE(notice->text().startsWith(
        "Port lost on channel 1: device removed. Waiting for the device to come back. (COM1, "))
        << notice->text().toStdString();
    EXPECT_TRUE(notice->text().endsWith("A10K1234-if00-port0)")) << notice->text().toStdString();
    EXPECT_EQ(notice->toolTip(),
              QString("Port lost on channel 1: device removed. Waiting for the device to come "
                      "back. (COM1, %1)")
                  .arg(QString::fromStdString(first.string())));
    ExpectReadableIn(notice, frame);

    const StatusPane* recording = frame.RecordingPane();
    EXPECT_TRUE(recording->text().startsWith("Recording to disk stopped (cannot write /home/"))
        << recording->text().toStdString();
    EXPECT_TRUE(recording->text().endsWith(
        ".kov: No space left on device): the capture is only in memory. Save it."))
        << recording->text().toStdString();
    ExpectReadableIn(recording, frame);

    const StatusPane* waiting = frame.ChannelStatePane(0);
    const StatusPane* capturing = frame.ChannelStatePane(1);
    EXPECT_TRUE(waiting->text().startsWith("COM1: waiting for the device, 9600 8-O-0, "))
        << waiting->text().toStdString();
    EXPECT_TRUE(capturing->text().startsWith("COM2: capturing, 9600 8-O-0, "))
        << capturing->text().toStdString();
    EXPECT_EQ(waiting->toolTip(), "COM1: waiting for the device, 9600 8-O-0, " +
                                      QString::fromStdString(first.string()));
    EXPECT_EQ(capturing->toolTip(),
              "COM2: capturing, 9600 8-O-0, " + QString::fromStdString(second.string()));
    // The two adapters are told apart by their serial numbers.
    EXPECT_TRUE(waiting->text().contains("A10K1234")) << waiting->text().toStdString();
    EXPECT_TRUE(capturing->text().contains("A10K5678")) << capturing->text().toStdString();
    ExpectReadableIn(waiting, frame);
    ExpectReadableIn(capturing, frame);
    EXPECT_TRUE(frame.grab().save(QString(KORVANE_TEST_OUTPUT) + "/korvane-status-1024.png"));
    // A toolbar's prompt takes the message pane's place with the room it needs; the panes keep
    // their state meanwhile.
    QStatusTipEvent prompt("Quit the application; prompts to save documents");
    QApplication::sendEvent(&frame, &prompt);
    QApplication::processEvents();
    EXPECT_GE(waiting->mapTo(frame.statusBar(), QPoint(0, 0)).x(),
              frame.statusBar()->fontMetrics().horizontalAdvance(prompt.tip()));
    EXPECT_TRUE(waiting->text().startsWith("COM1: waiting for the device, "));
    ExpectReadableIn(waiting, frame);
    QStatusTipEvent none("");
    QApplication::sendEvent(&frame, &none);

    test::PseudoTerminal back;  // plugged in again under the same name
    std::filesystem::remove(first);
    std::filesystem::create_symlink(back.SlavePath(), first);
    ASSERT_TRUE(WaitFor([&] { return notice->FullText().startsWith("Port back"); }));
    EXPECT_EQ(notice->toolTip(), QString("Port back on channel 1: capturing again. (COM1, %1)")
                                     .arg(QString::fromStdString(first.string())));
    ExpectReadableIn(notice, frame);
    app.OnClosePorts();
}

// Stable names of 80 characters on both channels at 1024 pixels: each pane keeps the port's state
// and the adapter's serial number readable, with its whole text as a tooltip, also beside a long
// message and while a prompt shows; the message keeps the name of the file it tells of.
TEST(StatusLines, LongStableNamesKeepTheStateAndTheSerialNumberReadable) {
    test::TempDir dir;
    const auto byId = dir / "serial/by-id";
    std::filesystem::create_directories(byId);
    const std::filesystem::path names[] = {
        byId / "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_Board_A9XK3L2Q-if00-port0",
        byId / "usb-Silicon_Labs_CP2102N_USB_to_UART_Bridge_Controller_Board_B7QW9ZX4-if00-port0"};
    test::PseudoTerminal adapters[2];
    test::MemoryProfile profile;
    for (int channel = 0; channel < 2; ++channel) {
        std::filesystem::create_symlink(adapters[channel].SlavePath(), names[channel]);
        profile.entries["Devices/COM" + std::to_string(channel + 1)] = names[channel].string();
    }
    test::ScriptedPrompts prompts;
    CKorvaneApp app(profile, prompts);
    app.ReadProfile();
    app.recordingDirectory = dir / "recordings";
    CMainFrame frame(app);
    frame.show();
    frame.resize(1024, 700);
    ASSERT_TRUE(app.OnOpenPorts());
    frame.UpdateStatusPanes();
    QApplication::processEvents();
    const char* serials[] = {"A9XK3L2Q", "B7QW9ZX4"};
    const auto expectPanesReadable = [&](const char* when) {
        SCOPED_TRACE(when);
        for (int channel = 0; channel < 2; ++channel) {
            const StatusPane* pane = frame.ChannelStatePane(channel);
            const QString lead = QString("COM%1: capturing, 9600 8-O-0, ").arg(channel + 1);
            EXPECT_TRUE(pane->text().startsWith(lead)) << pane->text().toStdString();
            EXPECT_EQ(pane->toolTip(), lead + QString::fromStdString(names[channel].string()));
            ExpectReadableIn(pane, frame);
        }
    };
    expectPanesReadable("capturing");
    for (int channel = 0; channel < 2; ++channel) {
        const QString shown = frame.ChannelStatePane(channel)->text();
        EXPECT_TRUE(shown.contains(serials[channel])) << shown.toStdString();
    }

    const std::filesystem::path exported =
        dir / "exports of the line test" / "line-test-2027-01-04-both-adapters-at-9600-baud.pcapng";
    std::filesystem::create_directories(exported.parent_path());
    ASSERT_TRUE(frame.ExportTo(QString::fromStdString(exported.string()),
                               CMainFrame::ExportFormat::kPcapng));
    QApplication::processEvents();
    const QString message =
        "Exported to line-test-2027-01-04-both-adapters-at-9600-baud.pcapng in " +
        QString::fromStdString(exported.parent_path().string());
    EXPECT_EQ(frame.MessageText(), message);
    const auto* pane = frame.statusBar()->findChild<StatusPane*>();
    ASSERT_NE(pane, nullptr);
    EXPECT_EQ(pane->toolTip(), message);
    EXPECT_TRUE(pane->text().startsWith("Exported to line-test-2027-01-04-both-adapters"))
        << pane->text().toStdString();
    // Side by side, also in a narrower window (or with a wider font).
    for (const int width : {1024, 900}) {
        SCOPED_TRACE(width);
        frame.resize(width, 700);
        frame.UpdateStatusPanes();
        QApplication::processEvents();
        ExpectReadableIn(pane, frame);
        EXPECT_LE(pane->mapTo(&frame, QPoint(pane->width(), 0)).x(),
                  frame.ChannelStatePane(0)->mapTo(&frame, QPoint(0, 0)).x());
        EXPECT_LE(frame.ChannelStatePane(1)
                      ->mapTo(&frame, QPoint(frame.ChannelStatePane(1)->width(), 0))
                      .x(),
                  frame.RecordCountPane()->mapTo(&frame, QPoint(0, 0)).x());
        expectPanesReadable("beside the message of an export");
    }
    frame.resize(1024, 700);
    QApplication::processEvents();

    // A prompt leaves each pane its state and line settings, whole, and the path gives way to an
    // ellipsis.
    QStatusTipEvent prompt("Quit the application; prompts to save documents");
    QApplication::sendEvent(&frame, &prompt);
    QApplication::processEvents();
    expectPanesReadable("while a prompt shows");
    for (int channel = 0; channel < 2; ++channel) {
        EXPECT_EQ(frame.ChannelStatePane(channel)->text(),
                  QString("COM%1: capturing, 9600 8-O-0, \u2026").arg(channel + 1));
    }
    QStatusTipEvent none("");
    QApplication::sendEvent(&frame, &none);
    app.OnClosePorts();
}

// What the window says in its message pane (an export done) stays while records come; the list's
// updates do not say "Ready" over it again and again.
TEST_F(Commands, AMessageStaysWhileRecordsCome) {
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.OnOpenPorts());
    endpoints[0]->DeliverBytes(test::Bytes("first"));
    ASSERT_TRUE(WaitFor([&] {
        const std::lock_guard lock(app.Document().documentLock);
        return app.Document().allRecords.size() == 1;
    }));
    const std::filesystem::path exported = recordings / "exported.csv";
    ASSERT_TRUE(
        frame.ExportTo(QString::fromStdString(exported.string()), CMainFrame::ExportFormat::kCsv));
    const QString message =
        "Exported to exported.csv in " + QString::fromStdString(recordings.path().string());
    std::size_t records = 1;
    for (const char* bytes : {"second", "third"}) {
        endpoints[0]->DeliverBytes(test::Bytes(bytes));
        ++records;
        // Captured and taken by the list.
        ASSERT_TRUE(WaitFor([&] {
            const std::lock_guard lock(app.Document().documentLock);
            return app.Document().allRecords.size() == records &&
                   app.Document().transientRecords.empty();
        }));
        EXPECT_EQ(frame.MessageText(), message);
    }
    app.OnClosePorts();
}

// The menu's and the toolbar's prompts are shown in the status bar; a notice that comes while
// one shows is on a line of its own and leaves the prompt readable.
TEST_F(Commands, NoticesNeverCoverThePrompts) {
    CMainFrame frame(app);
    frame.resize(1024, 700);
    frame.show();
    app.Core().Device(0).resumeLostPort = false;
    ASSERT_TRUE(app.OnOpenPorts());
    QStatusTipEvent prompt("Open Communication Ports");
    QApplication::sendEvent(&frame, &prompt);
    endpoints[0]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return !app.Core().Device(0).IsOpen(); }));
    QApplication::processEvents();
    EXPECT_EQ(frame.statusBar()->currentMessage(), "Open Communication Ports");
    EXPECT_TRUE(frame.NoticePane(0)->isVisible());
    // The prompt has the room it needs before the first pane that stays.
    const int room = frame.ChannelStatePane(0)->mapTo(frame.statusBar(), QPoint(0, 0)).x();
    EXPECT_GE(room, frame.statusBar()->fontMetrics().horizontalAdvance("Open Communication Ports"));
    // No red of a notice in the status bar.
    const QImage bar = frame.statusBar()->grab().toImage();
    int red = 0;
    for (int y = 0; y < bar.height(); ++y) {
        for (int x = 0; x < bar.width(); ++x) {
            const QColor pixel = bar.pixelColor(x, y);
            red += pixel.red() > 120 && pixel.green() < 60 && pixel.blue() < 60 ? 1 : 0;
        }
    }
    EXPECT_EQ(red, 0);
    const QRect notice(frame.NoticePane(0)->mapTo(&frame, QPoint(0, 0)),
                       frame.NoticePane(0)->size());
    EXPECT_FALSE(notice.intersects(frame.statusBar()->geometry()));
    app.OnClosePorts();
}

// A notice ends when what it says ends: a wait at Close Ports, a lost port once it is back, a
// stopped channel's news at New.
TEST_F(Commands, NoticesEndWithWhatTheySay) {
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.OnOpenPorts());
    SimulatedPortRegistry::Instance().Remove(names[0]);
    endpoints[0]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return frame.NoticePane(0)->isVisible(); }));
    app.OnClosePorts();
    EXPECT_FALSE(frame.NoticePane(0)->isVisible());
    EXPECT_TRUE(frame.NoticePane(0)->FullText().isEmpty());

    // Back: the wait has ended, news of the return follows, and ends when the channel closes.
    endpoints[0] = SimulatedPortRegistry::Instance().Add(names[0]);
    ASSERT_TRUE(app.OnOpenPorts());
    SimulatedPortRegistry::Instance().Remove(names[0]);
    endpoints[0]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return frame.NoticePane(0)->isVisible(); }));
    endpoints[0] = SimulatedPortRegistry::Instance().Add(names[0]);
    ASSERT_TRUE(WaitFor([&] { return frame.NoticePane(0)->FullText().startsWith("Port back"); }));
    app.ClosePorts();
    EXPECT_FALSE(frame.NoticePane(0)->isVisible());

    // Channels that stopped: their news holds until New.
    app.Core().Device(0).resumeLostPort = false;
    app.Core().Device(1).resumeLostPort = false;
    ASSERT_TRUE(app.OnOpenPorts());
    endpoints[0]->FailWaits("device removed");
    endpoints[1]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return !app.AnyPortOpen(); }));
    QApplication::processEvents();
    EXPECT_TRUE(frame.NoticePane(0)->isVisible());
    EXPECT_TRUE(frame.NoticePane(1)->isVisible());
    prompts.choices = {UserPrompts::Answer::No};
    ASSERT_TRUE(app.NewDocument());
    EXPECT_FALSE(frame.NoticePane(0)->isVisible());
    EXPECT_FALSE(frame.NoticePane(1)->isVisible());
}

}  // namespace
}  // namespace korvane
