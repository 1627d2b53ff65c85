// korvane: the serial line monitor's window, or its automation service without a window.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <locale>
#include <memory>
#include <string>

#include "AutomationAdaptors.h"
#include "CKorvaneApp.h"
#include "CMainFrame.h"
#include "DemoLink.h"
#include "KorvaneVersion.h"
#include "QSettingsProfile.h"
#include "QtPrompts.h"

namespace {

// Help, version and the automation service need no window, nor a display.
bool NeedsWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version" ||
            arg == "--automation" || arg == "--embedding") {
            return false;
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const std::unique_ptr<QCoreApplication> application =
        NeedsWindow(argc, argv) ? std::make_unique<QApplication>(argc, argv)
                                : std::make_unique<QCoreApplication>(argc, argv);
    QApplication::setApplicationName(korvane::version::kApplicationName);
    QApplication::setOrganizationName(korvane::version::kCompanyName);
    QApplication::setApplicationVersion(korvane::version::kNumber);
    try {
        std::locale::global(std::locale(""));  // the user's locale, as the C library already has it
    } catch (const std::runtime_error&) {
    }

    QCommandLineParser parser;
    parser.setApplicationDescription("Korvane: a monitor for serial (RS-232) lines.");
    parser.addHelpOption();
    parser.addVersionOption();
    parser.addPositionalArgument("file", "A capture file (.kov) to open.", "[FILE.kov]");
    const QCommandLineOption demo("demo",
                                  "Capture the built-in simulated link on COM1 and COM2 at once.");
    const QCommandLineOption automation("automation",
                                        "Run the automation service without a window.");
    const QCommandLineOption embedding("embedding", "Run the automation service without a window.");
    parser.addOptions({demo, automation, embedding});
    parser.process(*application);

    korvane::QSettingsProfile profile;
    korvane::QtPrompts prompts;
    korvane::CKorvaneApp app(profile, prompts);
    app.ReadProfile();
    QObject documentObject;  // the capture document as seen by automation clients

    std::unique_ptr<korvane::DemoLink> link;
    if (parser.isSet(demo)) {
        // This run only: the profile keeps the user's own devices.
        link = std::make_unique<korvane::DemoLink>();
        app.Core().deviceMap.Set(app.Core().portNumber[0], korvane::DemoLink::kTerminalDevice);
        app.Core().deviceMap.Set(app.Core().portNumber[1], korvane::DemoLink::kInstrumentDevice);
        link->Start();
    }

    if (parser.isSet(automation) || parser.isSet(embedding)) {
        app.SetInteractive(false);
        if (!korvane::RegisterAutomation(app, documentObject)) {
            std::fprintf(stderr,
                         "korvane: cannot register the automation service on the session bus\n");
            return 1;
        }
        return QApplication::exec();
    }

    korvane::CMainFrame frame(app);
    prompts.SetParent(&frame);
    (void)korvane::RegisterAutomation(app, documentObject);  // without a session bus, no automation
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        frame.OpenFile(files.first());
    }
    frame.show();
    if (parser.isSet(demo)) {
        QTimer::singleShot(0, &app, [&app] { app.OnOpenPorts(); });
    }
    const int status = QApplication::exec();
    app.Core().StopChannels();
    return status;
}
