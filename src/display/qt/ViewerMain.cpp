// korvane-viewer FILE.kov [--mode expert|ascii|binary]: the capture list on a capture file.
#include <QApplication>
#include <QMessageBox>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureListView.h"
#include "StoredLineSettings.h"

// Loads the capture into the document before a view exists, then selects the row mode, shows the
// window and runs Qt's event loop. The exit code is 2 without a file argument, 1 when opening
// throws CaptureFileError, and otherwise the event loop's.
int main(int argc, char** argv) {
    // Must come first: the message boxes need it, and it takes Qt's own options out of the
    // argument list.
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        QMessageBox::information(nullptr, "Korvane",
                                 "Usage: korvane-viewer FILE.kov [--mode expert|ascii|binary]");
        return 2;
    }
    std::mutex applicationLock;
    korvane::CKorvaneDoc doc(applicationLock);
    korvane::StoredLineSettings lines;
    try {
        korvane::CaptureFile::Open(args[1].toStdString(), doc, lines);
    } catch (const korvane::CaptureFileError& error) {
        QMessageBox::critical(nullptr, "Korvane",
                              args[1] + ": " + QString::fromStdString(error.Describe()));
        return 1;
    }
    korvane::CaptureListView view(doc);
    // The option counts only directly after the file name and with a value; any other mode text
    // ends up as ascii.
    const QString mode = args.size() > 3 && args[2] == "--mode" ? args[3] : "ascii";
    if (mode == "expert") {
        view.Rows().OnExpertMode();
    } else if (mode == "binary") {
        view.Rows().OnBinaryMode();
    } else {
        view.Rows().OnAsciiMode();
    }
    view.setWindowTitle(args[1] + " - Korvane");
    view.resize(1000, 600);
    view.show();
    return QApplication::exec();
}
