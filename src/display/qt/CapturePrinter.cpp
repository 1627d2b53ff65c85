/*
 * Prints a paged layout by giving it a PrintSurface that draws with a QPainter. Print opens the
 * painter, starts the layout and the print fonts, and then takes each page through OnPrepareDC and
 * OnPrint until the page range ends or the layout clears continuePrinting. PrintToPdf sends the
 * same loop into a temporary file, checks that the result is complete and then saves it through a
 * SaveTarget.
 */
#include "CapturePrinter.h"

#include <QPainter>
#include <QPrinter>
#include <QPrinterInfo>
#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTemporaryFile>

#include "CKorvaneView.h"
#include "CaptureFileError.h"
#include "FileSaving.h"
#include "LocaleText.h"
#include "PrintLayout.h"
#include "PrintSurface.h"
#include "SaveTarget.h"
#include "ViewFonts.h"

namespace korvane {

namespace {

// The print layout's surface on a QPainter that paints a printer.
class PainterSurface final : public PrintSurface {
  public:
    // Keeps references: the painter, printer and fonts must outlive the surface.
    PainterSurface(QPainter& painter, const QPrinter& printer, const ViewFonts& fonts)
        : painter_(painter), printer_(printer), fonts_(fonts) {}

    [[nodiscard]] int TextHeight() const override { return painter_.fontMetrics().height(); }
    [[nodiscard]] int TextWidth(const std::string& text) const override {
        // Measures the text after the same conversion DrawCell makes, so that the width fits what
        // is printed.
        return painter_.fontMetrics().horizontalAdvance(Unicode(text));
    }
    [[nodiscard]] int DotsPerInch() const override { return printer_.resolution(); }
    void TextOut(int x, int y, const std::string& text) override {
        if (clipped_ == 0) {
            // Qt places text by its baseline while y is the top of the line, hence the added
            // ascent.
            painter_.drawText(QPoint(x, y + painter_.fontMetrics().ascent()),
                              QString::fromStdString(text));
        }
    }
    void DrawCell(const PrintRect& cell, const std::string& text) override {
        if (clipped_ == 0) {
            // The cell's right and bottom lie just outside it, but a QRect made of two corners
            // includes both. A cell from 0 to 100 covers dots 0 to 99.
            painter_.drawText(
                QRect(QPoint(cell.left, cell.top), QPoint(cell.right - 1, cell.bottom - 1)),
                Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip,
                Unicode(text));
        }
    }
    void Line(int x1, int y1, int x2, int y2) override {
        if (clipped_ == 0) {
            painter_.drawLine(x1, y1, x2, y2);
        }
    }
    [[nodiscard]] PrintRect Printable() const override {
        // The size alone is used: the painter's origin is already the corner of the printable
        // area.
        const QRect page = printer_.pageLayout().paintRectPixels(printer_.resolution());
        return {0, 0, page.width(), page.height()};
    }
    bool SelectPrintFont() override {
        // Without a print font nothing changes and previous_ is not set, so RestoreFont belongs
        // after a successful call only.
        if (!fonts_.PrintFont()) {
            return false;
        }
        previous_ = painter_.font();
        painter_.setFont(*fonts_.PrintFont());
        return true;
    }
    void RestoreFont() override { painter_.setFont(previous_); }
    void SaveState() override {
        // The painter knows nothing of ClipAll, so the count is saved beside its state. A ClipAll
        // between SaveState and RestoreState thus ends with the restore.
        painter_.save();
        saved_.push_back(clipped_);
    }
    void RestoreState() override {
        painter_.restore();
        clipped_ = saved_.empty() ? 0 : saved_.back();
        if (!saved_.empty()) {
            saved_.pop_back();
        }
    }
    void ClipAll() override { ++clipped_; }

  private:
    // Rows print the Text cell, in the locale's encoding; the rest is ASCII.
    [[nodiscard]] static QString Unicode(const std::string& text) {
        return QString::fromStdString(LocaleToUtf8(text));
    }
    QPainter& painter_;
    const QPrinter& printer_;
    const ViewFonts& fonts_;
    QFont previous_;
    int clipped_ = 0;  // nothing drawn reaches the page while above 0
    std::vector<int> saved_;
};

}  // namespace

bool CapturePrinter::HasRealPrinter() {
    return !QPrinterInfo::defaultPrinter().isNull();
}

std::unique_ptr<QPrinter> CapturePrinter::DefaultPrinter() {
    if (HasRealPrinter()) {
        return std::make_unique<QPrinter>(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    }
    auto pdf = std::make_unique<QPrinter>(QPrinter::HighResolution);
    pdf->setOutputFormat(QPrinter::PdfFormat);
    pdf->setResolution(1200);
    return pdf;
}

bool CapturePrinter::Print(QPrinter& printer, const CKorvaneView& rows, ViewFonts& fonts,
                           int fromPage, int toPage) {
    PrintLayout layout(rows);
    return Print(printer, layout, fonts, fromPage, toPage);
}

bool CapturePrinter::Print(QPrinter& printer, PagedPrint& layout, ViewFonts& fonts, int fromPage,
                           int toPage) {
    QPainter painter;
    if (!painter.begin(&printer)) {
        return false;
    }
    PainterSurface surface(painter, printer, fonts);
    layout.OnBeginPrinting();
    fonts.BeginPrintJob(printer);
    painter.setBackgroundMode(Qt::TransparentMode);
    PrintInfo info;
    bool printedAny = false;
    // A toPage of 0 or less sets no upper limit, and the layout then ends the loop.
    for (int page = std::max(1, fromPage); toPage <= 0 || page <= toPage; ++page) {
        info.currentPage = page;
        info.drawRect = surface.Printable();
        // Asked before newPage, so that a page past the end is noticed before a sheet is started
        // for it.
        layout.OnPrepareDC(surface, info);
        if (!info.continuePrinting) {
            break;
        }
        // Opening the painter already began the first sheet. Pages 3 to 5 need newPage twice,
        // before 4 and 5.
        if (page > std::max(1, fromPage)) {
            printer.newPage();
        }
        layout.OnPrint(surface, info);
        printedAny = true;
    }
    layout.OnEndPrinting();
    fonts.EndPrintJob();
    if (!printedAny) {
        // Pages past the last one: nothing to print, and no blank sheet either (a PDF printer,
        // which cannot abort, leaves no file).
        const bool aborted = printer.abort();
        // The painter ends before the file is removed, as ending it finishes the output. The
        // result is true: an empty page range is no failure.
        painter.end();
        if (!aborted && printer.outputFormat() == QPrinter::PdfFormat &&
            !printer.outputFileName().isEmpty()) {
            QFile::remove(printer.outputFileName());
        }
        return true;
    }
    // Some errors show up only when the job is finished, so the result of end counts too.
    return painter.end();
}

bool CapturePrinter::PrintToPdf(const QString& path, const CKorvaneView& rows, ViewFonts& fonts,
                                QString* error) {
    // The printer cannot say when its file could not be written (a full disk): the PDF is made
    // in a file of its own first, taken only when it is complete, and then saved as any file is,
    // so that a failure leaves nothing half-written at the target.
    QTemporaryFile draft(QDir::tempPath() + "/korvane-print-XXXXXX.pdf");
    if (!draft.open()) {
        *error = draft.errorString();
        return false;
    }
    // Opening made a file with a name of its own. Closing it lets the printer write there by name;
    // the file stays on disk until draft goes out of scope, which also removes it on the early
    // returns.
    draft.close();
    {
        // The block destroys the printer before the file is read back, so that it no longer holds
        // the file.
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setResolution(1200);
        printer.setOutputFileName(draft.fileName());
        if (!Print(printer, rows, fonts)) {
            *error = "printing failed";
            return false;
        }
    }
    QFile made(draft.fileName());
    const QByteArray pdf = made.open(QIODevice::ReadOnly) ? made.readAll() : QByteArray();
    // A complete PDF ends in this marker, perhaps with a line end after it, which trimmed takes
    // off. A file that could not be opened gives an empty array and fails the same test.
    if (!pdf.trimmed().endsWith("%%EOF")) {
        *error = "the PDF could not be written completely (is the disk full?)";
        return false;
    }
    try {
        SaveTarget target(path.toStdString());
        // An exception here skips Commit, and its detail becomes the error text.
        fileSaving::WriteAll(target.fd(), reinterpret_cast<const std::uint8_t*>(pdf.constData()),
                             static_cast<std::size_t>(pdf.size()));
        target.Commit();
    } catch (const CaptureFileError& failure) {
        *error = QString::fromStdString(failure.detail());
        return false;
    }
    return true;
}

}  // namespace korvane
