// korvane-screenshots: pictures of the window for the README, painted offscreen. Captures five
// seconds of the demo link with its clock driven from here (the same conversation on every run)
// and writes expert.png, ascii.png and config.png into the directory given.
// Not installed. The user's profile and recordings are left alone: settings and state go to a
// temporary directory.
#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CSettingDlg.h"
#include "CaptureListView.h"
#include "DemoLink.h"
#include "KorvaneVersion.h"
#include "ProgramIcon.h"
#include "QSettingsProfile.h"
#include "QtPrompts.h"

namespace {

constexpr std::int64_t kCaptureNanoseconds = 5'000'000'000;
constexpr std::int64_t kClockStep = 4'000'000;     // the link's clock moves 4 ms at a time
constexpr std::int64_t kUpdateEvery = 48'000'000;  // the list takes new records every 48 ms
constexpr auto kIdleWait = std::chrono::seconds(10);
constexpr int kExpertModeCommand = 32775;  // View > Expert Mode
constexpr int kAsciiModeCommand = 32776;   // View > ASCII Mode

bool Save(QWidget& widget, const QDir& directory, const QString& name) {
    QApplication::processEvents();
    const QString path = directory.filePath(name);
    if (!widget.grab().save(path)) {
        std::cerr << "korvane-screenshots: cannot write " << path.toStdString() << "\n";
        return false;
    }
    std::cout << path.toStdString() << "\n";
    return true;
}

// Runs the demo link for five seconds, its clock kept with the real one so that the records'
// times are the link's; false if a port stopped answering.
bool CaptureDemo(korvane::CKorvaneApp& app, korvane::DemoLink& link) {
    if (!app.OnOpenPorts()) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    for (std::int64_t now = 0; now < kCaptureNanoseconds; now += kClockStep) {
        std::this_thread::sleep_until(start + std::chrono::nanoseconds(now));
        link.AdvanceTo(now);
        if (!link.Terminal().WaitUntilIdle(kIdleWait) ||
            !link.Instrument().WaitUntilIdle(kIdleWait)) {
            return false;
        }
        if (now % kUpdateEvery == 0) {
            app.OnForceUpdate();
            QApplication::processEvents();
        }
    }
    app.OnForceUpdate();
    QApplication::processEvents();
    return app.ClosePorts();
}

// A mode switch replays the rows a slice at a time between events; the picture wants them all,
// with the last at the bottom as during a capture (the first rows are the detection's steps).
void ShowAllRows(korvane::CMainFrame& frame) {
    frame.List().Rows().FinishReplay();
    QApplication::processEvents();
    frame.List().scrollToBottom();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: korvane-screenshots DIRECTORY\n";
        return 2;
    }
    const QTemporaryDir home;
    if (!home.isValid()) {
        std::cerr << "korvane-screenshots: cannot make a temporary directory\n";
        return 1;
    }
    qputenv("XDG_CONFIG_HOME", home.filePath("config").toLocal8Bit());
    qputenv("XDG_STATE_HOME", home.filePath("state").toLocal8Bit());
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    const QApplication application(argc, argv);
    QApplication::setApplicationName(korvane::version::kApplicationName);
    QApplication::setOrganizationName(korvane::version::kCompanyName);
    QApplication::setWindowIcon(korvane::ProgramIcon());
    const QDir directory(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(directory.path())) {
        std::cerr << "korvane-screenshots: cannot make " << argv[1] << "\n";
        return 1;
    }

    korvane::QSettingsProfile profile;
    korvane::QtPrompts prompts;
    korvane::CKorvaneApp app(profile, prompts);
    app.ReadProfile();
    // The picture shows a user's folder, not that of whoever makes it.
    app.defaultPartsDirectory = "/home/user/Documents/Korvane";
    korvane::DemoLink link;
    app.SetDemoRun(true);
    app.Core().deviceMap.Set(app.Core().portNumber[0], korvane::DemoLink::kTerminalDevice);
    app.Core().deviceMap.Set(app.Core().portNumber[1], korvane::DemoLink::kInstrumentDevice);

    korvane::CMainFrame frame(app);
    prompts.SetParent(&frame);
    frame.resize(1000, 700);
    frame.show();
    if (!CaptureDemo(app, link)) {
        std::cerr << "korvane-screenshots: the demo capture did not run\n";
        return 1;
    }
    frame.Action(kExpertModeCommand)->trigger();
    ShowAllRows(frame);
    bool saved = Save(frame, directory, "expert.png");
    frame.Action(kAsciiModeCommand)->trigger();
    ShowAllRows(frame);
    saved = Save(frame, directory, "ascii.png") && saved;

    app.dialogParent = &frame;
    app.runConfigDialog = [&](korvane::CSettingDlg& dialog) {
        dialog.show();
        saved = Save(dialog, directory, "config.png") && saved;
        return false;  // as Cancel: nothing changes
    };
    app.OnConfig();
    return saved ? EXIT_SUCCESS : EXIT_FAILURE;
}
