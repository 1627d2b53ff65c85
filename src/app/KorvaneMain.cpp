// korvane: the serial line monitor's window, or its automation service without a window.
#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>
#include <cstdio>
#include <locale>
#include <memory>
#include <string>

#include <QPrinter>
#include <iostream>

#include "AutomationAdaptors.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CapturePrinter.h"
#include "DemoLink.h"
#include "HeadlessListControl.h"
#include "KorvaneVersion.h"
#include "ProgramIcon.h"
#include "QSettingsProfile.h"
#include "QtPrompts.h"
#include "RealtimeKit.h"
#include "ThreadPriority.h"
#include "ViewFonts.h"

namespace {

// Help, version and the automation service need no window, nor a display.
bool NeedsWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "-h" || arg == "--help" || arg == "-v" || arg == "--version" ||
            arg == "--automation" || arg == "--embedding") {
            return false;
        }
        if (arg == "--print" || arg.rfind("--print-to-pdf", 0) == 0) {
            // Printing paints but shows nothing: without a display it paints offscreen.
            if (qEnvironmentVariableIsEmpty("DISPLAY") &&
                qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
                qputenv("QT_QPA_PLATFORM", "offscreen");
            }
        }
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    // Without a display (and no platform asked for), the window's application object would abort;
    // the arguments are read without it, and a window that cannot open is reported below.
    const bool needsWindow = NeedsWindow(argc, argv);
    const bool hasDisplay = !qEnvironmentVariableIsEmpty("DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
                            !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    const std::unique_ptr<QCoreApplication> application =
        needsWindow && hasDisplay ? std::make_unique<QApplication>(argc, argv)
                                  : std::make_unique<QCoreApplication>(argc, argv);
    QApplication::setApplicationName(korvane::version::kApplicationName);
    QApplication::setOrganizationName(korvane::version::kCompanyName);
    QApplication::setApplicationVersion(korvane::version::kNumber);
    if (qobject_cast<QApplication*>(application.get()) != nullptr) {
        QApplication::setWindowIcon(korvane::ProgramIcon());
        QGuiApplication::setDesktopFileName("korvane");  // the desktop entry, for its icon
    }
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
    const QCommandLineOption print("print",
                                   "Print FILE.kov on the default printer, without a window.");
    const QCommandLineOption printToPdf(
        "print-to-pdf", "Write the printout of FILE.kov to OUT.pdf, without a window.", "OUT.pdf");
    const QCommandLineOption mode(
        "mode", "Display mode of the printout: expert, ascii (default) or binary.", "mode",
        "ascii");
    parser.addOptions({demo, automation, embedding, print, printToPdf, mode});
    parser.process(*application);

    // Capture threads that may not raise their own priority ask the desktop's RealtimeKit.
    korvane::ThreadPriority::SetService(&korvane::RaiseThroughRealtimeKit);
    korvane::QSettingsProfile profile;
    korvane::QtPrompts prompts;
    korvane::CKorvaneApp app(profile, prompts);
    app.ReadProfile();
    QObject documentObject;  // the capture document as seen by automation clients

    if (parser.isSet(print) || parser.isSet(printToPdf)) {
        const QStringList files = parser.positionalArguments();
        const QString wanted = parser.value(mode);
        if (files.size() != 1 || (wanted != "expert" && wanted != "ascii" && wanted != "binary")) {
            std::cerr << "korvane: printing needs one capture file and a mode of expert, ascii or "
                         "binary\n";
            return 2;
        }
        try {
            korvane::CaptureFile::Open(files.first().toStdString(), app.Document(), app.Core());
        } catch (const korvane::CaptureFileError& error) {
            std::cerr << "korvane: " << files.first().toStdString() << ": " << error.Describe()
                      << "\n";
            return 1;
        }
        korvane::HeadlessListControl list;
        korvane::CKorvaneView rows(app.Document(), list);
        (void)rows.SetModeByName(wanted.toStdString());  // checked above
        rows.FinishReplay();
        korvane::ViewFonts fonts(app.fonts, nullptr);
        fonts.ApplyStoredFonts();
        bool printed = false;
        if (parser.isSet(printToPdf)) {
            QString error;
            printed =
                korvane::CapturePrinter::PrintToPdf(parser.value(printToPdf), rows, fonts, &error);
            if (!printed) {
                std::cerr << "korvane: " << parser.value(printToPdf).toStdString() << ": "
                          << error.toStdString() << "\n";
                return 1;
            }
        } else if (!korvane::CapturePrinter::HasRealPrinter()) {
            std::cerr << "korvane: there is no printer\n";
            return 1;
        } else {
            const auto printer = korvane::CapturePrinter::DefaultPrinter();
            printed = korvane::CapturePrinter::Print(*printer, rows, fonts);
        }
        if (!printed) {
            std::cerr << "korvane: printing failed\n";
        }
        return printed ? 0 : 1;
    }

    if (const auto problem = app.PageRecordsToDisk()) {
        std::cerr << "korvane: " << *problem << "\n";
    }
    std::unique_ptr<korvane::DemoLink> link;
    if (parser.isSet(demo)) {
        // This run only: the profile keeps the user's own devices.
        link = std::make_unique<korvane::DemoLink>();
        app.SetDemoRun(true);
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

    if (qobject_cast<QApplication*>(application.get()) == nullptr) {
        std::cerr << "korvane: no display to open the window on (DISPLAY and WAYLAND_DISPLAY are "
                     "not set); kovtool works without one\n";
        return 1;
    }
    korvane::CMainFrame frame(app);
    prompts.SetParent(&frame);
    (void)korvane::RegisterAutomation(app, documentObject);  // without a session bus, no automation
    frame.show();
    app.RemoveOldAttachments();
    // A capture that a run which did not end cleanly left is offered first, so that opening a
    // file next asks whether to save it.
    app.OfferRecovery();
    const QStringList files = parser.positionalArguments();
    if (!files.isEmpty()) {
        frame.OpenFile(files.first());
    }
    if (parser.isSet(demo)) {
        QTimer::singleShot(0, &app, [&app] { app.OnOpenPorts(); });
    }
    const int status = QApplication::exec();
    app.Core().StopChannels();
    return status;
}
