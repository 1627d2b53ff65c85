/*
 * Calls the application's commands directly and checks their effect on ports, prompts, profile,
 * title and status panes. GoogleTest builds a new fixture for each test, so port names, prompt
 * answers and profile entries never carry over. The scripted prompts and the onConfig callback
 * stand in for the user, and both must be set before the command that consults them. Effects that
 * begin on a capture thread reach the window through the event loop, so the tests of lost ports
 * wait with WaitFor, while other tests call the refresh or update method themselves to stay
 * independent of timers.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QDialog>
#include <QLabel>
#include <QSignalSpy>
#include <QThread>
#include <QTimer>

#include "AutomationAdaptors.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CSettingDlg.h"
#include "CommBits.h"
#include "CommandsFixture.h"
#include "DemoLink.h"
#include "FileImage.h"
#include "RecordingListControl.h"
#include "SimulatedPortRegistry.h"
#include "StatusPane.h"
#include "TestRecords.h"

namespace korvane {
namespace {

// The fixture's own profile already maps COM1 and COM2 to simulated ports, so the defaults can
// only be seen by a second application on a profile without entries.
TEST_F(Commands, EmptyProfileGivesComOneAndTwo) {
    test::MemoryProfile empty;
    CKorvaneApp fresh(empty, prompts);
    fresh.ReadProfile();
    EXPECT_EQ(fresh.Core().portNumber[0], 1);
    EXPECT_EQ(fresh.Core().portNumber[1], 2);
    EXPECT_EQ(fresh.Core().ResolveDevice(1), "/dev/ttyS0");
    // A stored number replaces the default when the profile is read again, and reading twice on
    // the same object is allowed.
    empty.entries["Settings/Port1"] = "3";
    fresh.ReadProfile();
    EXPECT_EQ(fresh.Core().portNumber[0], 3);
}

TEST_F(Commands, OpenPortsStartsCaptureAndTheRefreshTimer) {
    EXPECT_TRUE(app.CanOpenPorts());
    EXPECT_FALSE(app.CanFlushBuffer());
    EXPECT_TRUE(app.OnOpenPorts());
    EXPECT_TRUE(app.AnyPortOpen());
    EXPECT_TRUE(app.Core().Device(0).IsCapturing());
    EXPECT_TRUE(app.Core().Device(1).IsCapturing());
    EXPECT_TRUE(app.RefreshTimerRunning());
    // Opening flips both commands: before it, opening was offered and flushing was not; now it is
    // the other way round.
    EXPECT_FALSE(app.CanOpenPorts());
    EXPECT_TRUE(app.CanFlushBuffer());
    EXPECT_TRUE(prompts.asked.empty());
    app.OnClosePorts();
    EXPECT_FALSE(app.AnyPortOpen());
}

TEST_F(Commands, BothChannelsDisabledAsksAndNoGivesUp) {
    app.Core().enabled[0] = false;
    app.Core().enabled[1] = false;
    // No answer is scripted yet, and the prompt then counts as No: the call fails after one
    // question and the dialog does not run.
    EXPECT_FALSE(app.OnOpenPorts());
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0],
              "Unable to open ports: both channels are disabled.\n\nDo you want to open the "
              "configuration dialog?");
    EXPECT_EQ(configRuns, 0);
    prompts.answers = {true, false};  // Yes: the dialog, then the same question: No
    EXPECT_FALSE(app.OnOpenPorts());
    EXPECT_EQ(configRuns, 1);
    // One question came from the first call and two from the second. With onConfig unset the
    // fixture's dialog returns false, so both channels are still disabled and the same question
    // returns after it.
    EXPECT_EQ(prompts.asked.size(), 3u);
}

TEST_F(Commands, MissingPortAsksThenConfiguresWithPortsClosedAndTriesAgain) {
    // Only the mapping in memory changes. The endpoint named names[0] stays registered, which is
    // why choosing it again in the dialog lets the second attempt succeed.
    app.Core().deviceMap.Set(1, "sim:nobody");
    prompts.answers = {true};
    onConfig = [this](CSettingDlg& dialog) {
        EXPECT_EQ(dialog.config.channels[0].device, "sim:nobody");
        dialog.config.channels[0].device = names[0];  // the user picks the right device
        return true;
    };
    EXPECT_TRUE(app.OnOpenPorts());
    ASSERT_EQ(prompts.asked.size(), 1u);  // channel 2 was never reported
    EXPECT_EQ(
        prompts.asked[0],
        "Failed to open ports: could not connect to channel 1 ( on COM1 ).\nsim:nobody: no such "
        "simulated port\nThe most likely cause is that another application is already connected "
        "to this COM port \n  or that this COM port is not available on your computer\n\nDo you "
        "want to open the configuration dialog?");
    EXPECT_EQ(configRuns, 1);
    // The fixture samples this inside the dialog callback. Checking after the call would prove
    // nothing, since the ports are open again by then.
    EXPECT_FALSE(portsOpenDuringConfig);
    EXPECT_TRUE(app.AnyPortOpen());
}

TEST_F(Commands, NoToAFailedPortLeavesEverythingClosed) {
    // The second channel is the broken one, so channel 1 could connect. The test shows that a
    // refusal does not leave that first port open.
    app.Core().deviceMap.Set(2, "sim:nobody");
    EXPECT_FALSE(app.OnOpenPorts());
    EXPECT_FALSE(app.AnyPortOpen());
    EXPECT_NE(prompts.asked.at(0).indexOf("channel 2 ( on COM2 )"), -1);
}

TEST_F(Commands, ClosePortsAsksOnlyAboveFifteenHundredWaitingRecords) {
    ASSERT_TRUE(app.OnOpenPorts());
    Capture(1500);
    app.OnClosePorts();
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_TRUE(app.OnOpenPorts());
    // The first close kept its 1500 records waiting, and the event loop does not run here to drain
    // them. One more makes 1501, the first count above the limit, so this close asks.
    Capture(1);
    prompts.answers = {true};
    app.OnClosePorts();
    ASSERT_EQ(prompts.asked.size(), 1u);
    // The 52 characters include the space after the full stop; the rest of the message is left
    // unchecked.
    EXPECT_EQ(prompts.asked[0].left(52), "The transient data buffer is currently quite large. ");
    EXPECT_EQ(app.TransientCount(), 0u);
    EXPECT_EQ(app.Document().allRecords.size(), 1501u);  // flushed records stay in the capture
}

TEST_F(Commands, StatusCountsDownThenReadyAndTheTimerStopsItself) {
    test::RecordingListControl control;
    CKorvaneView view(app.Document(), control);
    // With no time to spend, a refresh stops after a fixed portion, which makes the steps
    // predictable: of 150 records the first call takes 100 and leaves 50, and the second takes
    // those 50.
    view.SetTimeBudget(std::chrono::microseconds(0));
    view.OnExpertMode();  // one row per record
    app.SetView(&view);
    QSignalSpy status(&app, &CKorvaneApp::StatusMessage);
    ASSERT_TRUE(app.OnOpenPorts());
    Capture(150);
    app.ClosePorts();  // the automation method never asks
    // Closed ports alone do not stop the timer: it has to run on while records wait to be shown.
    EXPECT_TRUE(app.RefreshTimerRunning());
    app.OnForceUpdate();
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.takeFirst().at(0).toString(), "Transient buffer size: 50");
    EXPECT_TRUE(app.RefreshTimerRunning());
    app.OnForceUpdate();
    EXPECT_FALSE(app.RefreshTimerRunning());
    // last() must not be called on an empty list, so this check has to stop the test. The earlier
    // message is already gone, because takeFirst removed it.
    ASSERT_GE(status.size(), 1);
    EXPECT_EQ(status.last().at(0).toString(), "Ready");
    EXPECT_EQ(view.RowCount(), 150u);
    EXPECT_TRUE(prompts.asked.empty());
    // The view is a local and is destroyed before the fixture's application, so it must be
    // detached first or the application would keep a dangling pointer.
    app.SetView(nullptr);
}

TEST_F(Commands, ConfigAppliesTheDialogAndWritesBothPortNumbers) {
    onConfig = [](CSettingDlg& dialog) {
        EXPECT_EQ(dialog.config.channels[0].portNumber, 1);
        EXPECT_EQ(dialog.config.channels[0].line.baudRate, 9600u);
        dialog.config.channels[0].line.baudRate = 19200;
        dialog.config.channels[1].line.baudRate = 300;
        dialog.config.channels[0].line.byteSize = 7;
        dialog.config.channels[1].line.byteSize = 6;
        dialog.config.channels[0].line.parity = 2;
        dialog.config.channels[1].line.parity = 0;
        dialog.config.channels[0].line.stopBits = 0;
        dialog.config.channels[1].line.stopBits = 2;
        // The two channels were given different values on purpose. Synchronising copies channel
        // 1's line settings over channel 2's, so 300 baud, 6 bits, parity 0, stop bits 2 ends as
        // 19200, 7, 2, 0.
        dialog.config.synchroniseSpeed = true;
        dialog.config.channels[0].dsrAware = true;
        dialog.config.channels[1].dsrAware = false;
        dialog.config.channels[0].protocolDetection = false;
        dialog.config.channels[1].protocolDetection = true;
        return true;
    };
    // Forgets earlier writes, so that the count checked below covers this one run of the dialog.
    profile.written.clear();
    app.OnConfig();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(app.Core().Device(0).GetLineSettings(), (LineSettings{19200, 7, 2, 0}));
    EXPECT_EQ(app.Core().Device(1).GetLineSettings(),
              (LineSettings{19200, 7, 2, 0}));  // synchronised
    EXPECT_TRUE(app.Core().Device(0).dsrAware);
    EXPECT_FALSE(app.Core().Device(0).protocolDetection);
    EXPECT_EQ(profile.entries["Settings/Port1"], "1");  // written although unchanged
    EXPECT_EQ(profile.entries["Settings/Port2"], "2");
    EXPECT_GE(profile.written.size(), 2u);

    onConfig = [](CSettingDlg& dialog) {
        dialog.config.channels[0].portNumber = 4;
        dialog.config.channels[1].portNumber = 5;
        dialog.config.channels[0].device = "/dev/ttyUSB0";
        dialog.config.channels[1].device = "/dev/ttyS4";
        return true;
    };
    app.OnConfig();
    EXPECT_EQ(profile.entries["Settings/Port1"], "4");
    // The device is stored under the newly chosen number, so COM4 gets an entry of its own and the
    // mapping in memory follows at once.
    EXPECT_EQ(profile.entries["Devices/COM4"], "/dev/ttyUSB0");
    EXPECT_EQ(app.Core().ResolveDevice(4), "/dev/ttyUSB0");
    EXPECT_EQ(app.Core().ResolveDevice(5), "/dev/ttyS4");

    // The cancelled dialog below edits its configuration to 110 baud, which differs from the 19200
    // set earlier, so any leak of those edits would show.
    const LineSettings before = app.Core().Device(0).GetLineSettings();
    onConfig = [](CSettingDlg& dialog) {
        dialog.config.channels[0].line.baudRate = 110;
        dialog.config.channels[1].line.baudRate = 110;
        return false;  // Cancel
    };
    app.OnConfig();
    EXPECT_EQ(app.Core().Device(0).GetLineSettings(), before);
}

TEST_F(Commands, DocumentTitlesRecentFilesAndDamagedFiles) {
    test::TempDir dir;
    EXPECT_EQ(app.Title(), "Untitled - Korvane");
    Capture(3);
    const QString path = QString::fromStdString((dir / "saved.kov").string());
    ASSERT_TRUE(app.SaveDocument(path));
    EXPECT_EQ(app.Title(), "saved.kov - Korvane");
    EXPECT_EQ(app.RecentFiles(), QStringList{path});
    ASSERT_TRUE(app.NewDocument());
    EXPECT_EQ(app.Title(), "Untitled - Korvane");
    EXPECT_TRUE(app.Document().allRecords.empty());
    ASSERT_TRUE(app.OpenDocument(path));
    EXPECT_EQ(app.Document().allRecords.size(), 3u);

    auto bytes = test::ReadFile(dir / "saved.kov");
    bytes.resize(bytes.size() - 26 - 3);  // the start time and the end of the last record
    test::WriteFile(dir / "cut.kov", bytes);
    const QString cut = QString::fromStdString((dir / "cut.kov").string());
    EXPECT_FALSE(app.OpenDocument(cut));
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(prompts.told[0].startsWith(cut));
    EXPECT_NE(prompts.told[0].indexOf("unexpected end of file"), -1);
    // A failed Open leaves the capture as it was.
    EXPECT_EQ(app.Document().allRecords.size(), 3u);
    EXPECT_EQ(app.Title(), "saved.kov - Korvane");
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// An automation call that arrives while a modal dialog of the window is open changes nothing.
TEST_F(Commands, AutomationCallsDuringAModalDialogAreRefused) {
    ApplicationAdaptor adaptor(app);  // owned by the application object
    QDialog dialog;
    // Both start as true, so the test also fails if the timer's callback never runs.
    bool openedDuringDialog = true;
    bool closedDuringDialog = true;
    // The timer is queued before exec() and fires inside the dialog's own event loop, when the
    // dialog is modal. The callback must end with reject(), or exec() would not return.
    QTimer::singleShot(0, &dialog, [&] {
        openedDuringDialog = adaptor.OpenPorts();
        closedDuringDialog = adaptor.ClosePorts();
        dialog.reject();
    });
    dialog.exec();
    EXPECT_FALSE(openedDuringDialog);
    EXPECT_FALSE(closedDuringDialog);
    EXPECT_FALSE(app.AnyPortOpen());
    EXPECT_TRUE(adaptor.OpenPorts());  // without the dialog it works
    EXPECT_TRUE(app.AnyPortOpen());
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A port lost while capturing is shown at once, in any display mode, and its channel is closed:
// once both are lost, Open Ports and Config are offered again.
TEST_F(Commands, LostPortWithoutResumeIsShownAtOnceAndItsChannelCloses) {
    CMainFrame frame(app);
    app.Core().Device(0).resumeLostPort = false;
    app.Core().Device(1).resumeLostPort = false;
    ASSERT_TRUE(app.OnOpenPorts());
    // The capture thread notices the failure, so the state changes later and the test has to wait
    // for it.
    endpoints[0]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return !app.Core().Device(0).IsOpen(); }));
    // The frame is never shown, so isVisible() would be false for every pane. isVisibleTo asks
    // whether the pane would appear if the frame did.
    EXPECT_TRUE(frame.NoticePane(0)->isVisibleTo(&frame));
    EXPECT_EQ(frame.NoticePane(0)->FullText(),
              QString("Port lost on channel 1: device removed. Capture stopped on this channel. "
                      "(COM1, %1)")
                  .arg(QString::fromStdString(names[0])));
    EXPECT_TRUE(app.Core().Device(1).IsCapturing());
    EXPECT_FALSE(frame.Action(32771)->isEnabled());  // Open Ports: channel 2 still captures

    endpoints[1]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return !app.AnyPortOpen(); }));
    EXPECT_TRUE(frame.Action(32771)->isEnabled());  // Open Ports
    EXPECT_TRUE(frame.Action(32773)->isEnabled());  // Config
}

// With resume on (the default) a lost port is waited for, and the status bar says so; when the
// device is back, it says that too, without a click.
TEST_F(Commands, LostPortIsWaitedForAndItsReturnShown) {
    CMainFrame frame(app);
    ASSERT_TRUE(app.OnOpenPorts());
    // Unplugged: the simulated device vanishes from the registry.
    SimulatedPortRegistry::Instance().Remove(names[0]);
    // The failure comes after the name has left the registry. In the other order a reopening could
    // succeed at once, and the waiting notice might never be seen.
    endpoints[0]->FailWaits("device removed");
    const QString where = QString("(COM1, %1)").arg(QString::fromStdString(names[0]));
    ASSERT_TRUE(WaitFor([&] { return frame.NoticePane(0)->isVisibleTo(&frame); }));
    EXPECT_EQ(
        frame.NoticePane(0)->FullText(),
        "Port lost on channel 1: device removed. Waiting for the device to come back. " + where);
    EXPECT_FALSE(frame.Action(32771)->isEnabled());  // Open Ports: the channel still captures
    frame.UpdateStatusPanes();
    // The settings read as speed, data bits, parity and stop bits. The last figure is the stored
    // code, where 0 means one stop bit.
    EXPECT_EQ(frame.ChannelStatePane(0)->FullText(),
              "COM1: waiting for the device, 9600 8-O-0, " + QString::fromStdString(names[0]));
    // Adding the name creates a new endpoint, so the stored pointer is replaced; the old one
    // belongs to the removed device.
    endpoints[0] = SimulatedPortRegistry::Instance().Add(names[0]);  // plugged in again
    ASSERT_TRUE(WaitFor([&] { return frame.NoticePane(0)->FullText().startsWith("Port back"); }));
    EXPECT_EQ(frame.NoticePane(0)->FullText(), "Port back on channel 1: capturing again. " + where);
    EXPECT_TRUE(app.Core().Device(0).IsCapturing());
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.ChannelStatePane(0)->FullText(),
              "COM1: capturing, 9600 8-O-0, " + QString::fromStdString(names[0]));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// The status bar shows each enabled channel's COM number, device, line settings and state, and
// the number of records in the capture.
TEST_F(Commands, StatusBarShowsEachChannelAndTheRecordCount) {
    CMainFrame frame(app);
    app.Core().enabled[1] = false;
    frame.UpdateStatusPanes();
    const QString device = QString::fromStdString(names[0]);
    EXPECT_EQ(frame.ChannelStatePane(0)->FullText(), "COM1: closed, 9600 8-O-0, " + device);
    EXPECT_FALSE(frame.ChannelStatePane(1)->isVisibleTo(&frame));
    EXPECT_EQ(frame.RecordCountPane()->text(), "0 records");
    ASSERT_TRUE(app.OnOpenPorts());
    Capture(3);
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.ChannelStatePane(0)->FullText(), "COM1: capturing, 9600 8-O-0, " + device);
    EXPECT_EQ(frame.RecordCountPane()->text(), "3 records");
    // Three waiting records are far below the limit of 1500, so closing needs no scripted answer.
    app.OnClosePorts();
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.ChannelStatePane(0)->FullText(), "COM1: closed, 9600 8-O-0, " + device);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Resuming a lost port is on by default; the dialog turns it off for both channels and the
// profile keeps the choice for the next start.
TEST_F(Commands, ResumeSettingComesFromTheDialogAndStaysInTheProfile) {
    EXPECT_TRUE(app.Core().Device(0).resumeLostPort);
    onConfig = [](CSettingDlg& dialog) {
        EXPECT_TRUE(dialog.config.resumeLostPorts);
        dialog.config.resumeLostPorts = false;
        return true;
    };
    app.OnConfig();
    EXPECT_FALSE(app.Core().Device(0).resumeLostPort);
    EXPECT_FALSE(app.Core().Device(1).resumeLostPort);
    EXPECT_EQ(profile.entries["Settings/Resume"], "0");
    // A second application on the same profile stands for the next start. The single choice in the
    // dialog must reach both channels, so channel 2 is checked here.
    CKorvaneApp next(profile, prompts);
    next.ReadProfile();
    EXPECT_FALSE(next.Core().Device(1).resumeLostPort);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A --demo run never stores the demo devices in the user's profile: the next normal start opens
// the user's own devices.
TEST_F(Commands, DemoRunLeavesTheStoredDeviceMappingAlone) {
    // Has to precede OnConfig, which consults it both to offer the demo devices and to decide
    // whether the mapping is stored.
    app.SetDemoRun(true);
    onConfig = [](CSettingDlg& dialog) {
        EXPECT_TRUE(dialog.offerDemoDevices);
        dialog.config.channels[0].device = DemoLink::kTerminalDevice;
        dialog.config.channels[1].device = DemoLink::kInstrumentDevice;
        return true;
    };
    // A copy, not a reference, so that the comparison is with the entries as they were before the
    // dialog.
    const auto before = profile.entries;
    app.OnConfig();
    EXPECT_EQ(profile.entries["Devices/COM1"], before.at("Devices/COM1"));
    EXPECT_EQ(profile.entries["Devices/COM2"], before.at("Devices/COM2"));
    EXPECT_EQ(app.Core().ResolveDevice(1), DemoLink::kTerminalDevice);  // this run only
}

}  // namespace
}  // namespace korvane
