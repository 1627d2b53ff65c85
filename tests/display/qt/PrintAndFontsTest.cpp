/*
 * Checks the fonts chosen for the list and the printer, and what the list's rows become on the
 * clipboard and in a PDF. The font tests replace the default printer and the font dialog with
 * callbacks, then compare the shared settings with the fonts applied. The output tests add records
 * to a document, replay them into the view's rows until none are pending, and only then copy or
 * print. Printed pages are read back as text through the external pdftotext program.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "CapturePrinter.h"
#include "CaptureTableModel.h"
#include "CommBits.h"
#include "FileImage.h"
#include "Latin1Locale.h"
#include "TestRecords.h"
#include "ViewFonts.h"

namespace korvane {
namespace {

class FontsTest : public testing::Test {
  protected:
    // Fixes the printer at 600 dpi so scaled heights are predictable. The callbacks are set in the
    // constructor's body, when the printer declared after fonts already exists.
    FontsTest() {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(600);
        fonts.defaultPrinter = [this]() -> QPaintDevice* { return &printer; };
        // Stands in for the font dialog: it records what each call was offered and returns the
        // prepared answer.
        fonts.chooseFont = [this](const QFont& initial, bool forPrinter) -> std::optional<QFont> {
            offered.push_back(initial);
            offeredForPrinter.push_back(forPrinter);
            return answer;
        };
    }
    QWidget list;
    // Shared with fonts: a test writes stored values here before ApplyStoredFonts and reads
    // choices back from here. It must be declared before fonts, which is constructed from it.
    FontSettings settings;
    ViewFonts fonts{settings, &list};
    QPrinter printer{QPrinter::HighResolution};
    // Empty means the dialog was cancelled, which is also the state a test starts in.
    std::optional<QFont> answer;
    std::vector<QFont> offered;
    std::vector<bool> offeredForPrinter;
};

TEST_F(FontsTest, StoredFontsAreAppliedWhenTheViewIsMade) {
    // The pixel sizes expected by these tests hold only at 96 dpi, so another screen resolution
    // stops the test here.
    ASSERT_EQ(ViewFonts::ScreenDpiY(), 96);  // the offscreen screen
    // Heights are stored negative and become the positive pixel size of the font.
    settings.listFontSetting.height = -13;
    settings.listFontSetting.faceName = "DejaVu Sans Mono";
    settings.printFontSetting.height = -81;
    settings.printFontSetting.faceName = "DejaVu Serif";
    fonts.ApplyStoredFonts();
    EXPECT_EQ(list.font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(list.font().pixelSize(), 13);
    ASSERT_TRUE(fonts.HasPrinterFont());
    EXPECT_EQ(fonts.PrintFont()->pixelSize(), 81);
}

TEST_F(FontsTest, PrinterFontIsScaledToThePrinterAndBackForTheDialog) {
    QFont chosen("DejaVu Serif");
    chosen.setPixelSize(13);
    answer = chosen;
    fonts.OnPrinterFont();
    // 13 * 600 / 96 is 81.25, kept as 81.
    EXPECT_EQ(settings.printFontSetting.height, -81);  // -13 at 96 dpi is -81 at 600 dpi
    EXPECT_TRUE(fonts.HasPrinterFont());
    EXPECT_TRUE(offeredForPrinter.back());
    answer.reset();  // Cancel the second time
    fonts.OnPrinterFont();
    // Going back, 81 * 96 / 600 is 12.96, which must round to 13 or the font would shrink each
    // time the dialog is opened.
    EXPECT_EQ(offered.back().pixelSize(), 13);  // the dialog opens at screen size
    EXPECT_EQ(settings.printFontSetting.height, -81);

    // Mirroring drops the printer's own font, and a stored height of 0 stands for having none.
    fonts.OnMirrorFont();
    EXPECT_FALSE(fonts.HasPrinterFont());
    EXPECT_EQ(settings.printFontSetting.height, 0);
}

TEST_F(FontsTest, ListFontChoiceIsKeptForTheProfile) {
    QFont chosen("DejaVu Sans Mono");
    chosen.setPixelSize(15);
    chosen.setWeight(QFont::Bold);
    answer = chosen;
    fonts.OnFont();
    EXPECT_FALSE(offeredForPrinter.back());
    EXPECT_EQ(list.font().family(), "DejaVu Sans Mono");
    EXPECT_EQ(settings.listFontSetting.height, -15);
    EXPECT_EQ(settings.listFontSetting.weight, 700);
    EXPECT_EQ(settings.listFontSetting.faceName, "DejaVu Sans Mono");
}

TEST_F(FontsTest, PrintJobMirrorsTheListFontUnlessItIsTheSystemFont) {
    fonts.BeginPrintJob(printer);
    EXPECT_FALSE(fonts.PrintFont().has_value());  // the list shows the system font
    fonts.EndPrintJob();
    QFont mono("DejaVu Sans Mono");
    mono.setPixelSize(13);
    answer = mono;
    fonts.OnFont();
    // With no printer font chosen, the list font is scaled to the printer for this job only: 13
    // pixels become 81. EndPrintJob drops it again, and HasPrinterFont stays false because nothing
    // was chosen for the printer.
    fonts.BeginPrintJob(printer);
    ASSERT_TRUE(fonts.PrintFont().has_value());
    EXPECT_EQ(fonts.PrintFont()->pixelSize(), 81);
    fonts.EndPrintJob();
    EXPECT_FALSE(fonts.PrintFont().has_value());
    EXPECT_FALSE(fonts.HasPrinterFont());
}

class CaptureOutput : public testing::Test {
  protected:
    // Adds records alternating between ports 1 and 2, stamped 1000 ticks apart, and returns only
    // when they are all replayed, so callers can use row numbers at once. A display mode has to be
    // set before this call to apply to the replay.
    void Rows(int count) {
        for (int i = 0; i < count; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "line%04d\r\n", i);
            doc.AddCapturedRecord(
                test::MakeRecord(1 + i % 2, event::kRxChar, test::Bytes(text), i * 1000));
        }
        view.Rows().SetTimeBudget(std::chrono::hours(1));
        view.Rows().RebuildDisplay();
        // No event loop runs here, so the replay's timer steps are called by hand.
        while (view.Rows().IsReplaying()) {
            view.Rows().OnTimer(CKorvaneView::kReplayTimer);
        }
    }
    // The order matters: doc is built on the lock and view on doc, and they are destroyed in
    // reverse.
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    CaptureListView view{doc};
};

TEST_F(CaptureOutput, CopyPutsTheSelectedRowsOnTheClipboard) {
    view.Rows().OnExpertMode();
    Rows(8);
    // Selected out of order on purpose: the copy must come in row order, 2, 5, 6.
    for (const int row : {6, 2, 5}) {
        view.selectionModel()->select(view.model()->index(row, 0),
                                      QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }
    view.Copy();
    const QStringList lines = QGuiApplication::clipboard()->text().split("\r\n");
    ASSERT_EQ(lines.size(), 4);  // three rows and what follows the last CR LF
    EXPECT_TRUE(lines[0].startsWith("1\t (0001)  EV_RXCHAR |\t"));
    EXPECT_TRUE(lines[0].contains("\tline0002..\t"));
    EXPECT_TRUE(lines[1].contains("\tline0005..\t"));
    EXPECT_TRUE(lines[2].contains("\tline0006..\t"));
    EXPECT_TRUE(lines[2].endsWith("\t 0.000006000"));  // 6000 ticks of the nanosecond counter
    EXPECT_EQ(lines[3], "");
}

// Pages asked for past the last one print nothing: no blank sheet.
TEST_F(CaptureOutput, PagesPastTheLastOnePrintNoBlankSheet) {
    Rows(3);  // one page
    test::TempDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString((dir / "past.pdf").string()));
    FontSettings settings;
    ViewFonts fonts(settings, &view);
    // A range wholly past the end still counts as success, not as a failed print.
    EXPECT_TRUE(CapturePrinter::Print(printer, view.Rows(), fonts, 3, 5));
    std::error_code error;
    // Either no file or an empty one will do; the size is asked for only if the file exists.
    EXPECT_TRUE(!std::filesystem::exists(dir / "past.pdf") ||
                std::filesystem::file_size(dir / "past.pdf", error) == 0);
}

TEST_F(CaptureOutput, PdfPrintoutShowsHeaderFootersAndEveryRowOnceInOrder) {
    Rows(300);
    test::TempDir dir;
    const QString pdf = QString::fromStdString((dir / "capture.pdf").string());
    FontSettings settings;
    ViewFonts fonts(settings, &view);
    QString error;
    ASSERT_TRUE(CapturePrinter::PrintToPdf(pdf, view.Rows(), fonts, &error)) << error.toStdString();
    QProcess text;
    // The layout option keeps a row's port and data on one line, which the row pattern below
    // relies on.
    text.start("pdftotext", {"-layout", pdf, "-"});
    // Also fails if pdftotext cannot be started.
    ASSERT_TRUE(text.waitForFinished(30'000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    // The page count is taken from a word expected once on each page, then checked against the
    // page numbers.
    const int pages = static_cast<int>(printed.count("Quorlen"));
    ASSERT_GE(pages, 2);
    for (int page = 1; page <= pages; ++page) {
        // The word boundaries keep "page 1" from also matching "page 10".
        EXPECT_EQ(printed.count(QRegularExpression(QString("\\bpage %1\\b").arg(page))), 1) << page;
    }
    EXPECT_EQ(printed.count(QRegularExpression(QString("\\bpage %1\\b").arg(pages + 1))), 0);
    // At the PDF's 1200 dpi each port number stands apart from its row's data.
    EXPECT_EQ(printed.count(QRegularExpression("(?m)^\\s*[12]\\s+line\\d{4}")), 300);
    qsizetype at = 0;
    for (int i = 0; i < 300; ++i) {
        const QString line = QString::asprintf("line%04d", i);
        EXPECT_EQ(printed.count(line), 1) << line.toStdString();
        // Searching from the previous hit proves the order: a line printed too early is not found,
        // and the -1 fails the check.
        const qsizetype found = printed.indexOf(line, at);
        ASSERT_GE(found, at) << line.toStdString();
        at = found;
    }
}

// In a Latin-1 locale a byte 0xE9 is "é" in the list, on the clipboard and on paper.
TEST_F(CaptureOutput, Latin1BytesShowAsTheirCharactersInTheListClipboardAndPrintout) {
    test::TempDir dir;
    // Must come before the record is displayed, since the locale decides which character the byte
    // 0xE9 becomes.
    ASSERT_TRUE(test::UseLatin1Locale(dir.path()));
    doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("caf\xE9\r\n"), 0));
    view.Rows().SetTimeBudget(std::chrono::hours(1));
    view.Rows().RebuildDisplay();
    while (view.Rows().IsReplaying()) {
        view.Rows().OnTimer(CKorvaneView::kReplayTimer);
    }
    ASSERT_EQ(view.Model().rowCount(), 1);
    // The same character written as its two UTF-8 bytes; the two dots are the CR and LF.
    const QString cafe = QString::fromUtf8("caf\xC3\xA9..");
    EXPECT_EQ(view.Model().index(0, 5).data().toString(), cafe);
    view.selectionModel()->select(view.model()->index(0, 0),
                                  QItemSelectionModel::Select | QItemSelectionModel::Rows);
    view.Copy();
    EXPECT_TRUE(QGuiApplication::clipboard()->text().contains("\t" + cafe + "\t"));
    const QString pdf = QString::fromStdString((dir.path() / "cafe.pdf").string());
    FontSettings settings;
    ViewFonts fonts(settings, &view);
    QString error;
    ASSERT_TRUE(CapturePrinter::PrintToPdf(pdf, view.Rows(), fonts, &error)) << error.toStdString();
    QProcess text;
    // The encoding is named because the output is decoded as UTF-8 below.
    text.start("pdftotext", {"-enc", "UTF-8", pdf, "-"});
    ASSERT_TRUE(text.waitForFinished(30'000));
    EXPECT_TRUE(QString::fromUtf8(text.readAllStandardOutput()).contains(cafe));
}

}  // namespace
}  // namespace korvane
