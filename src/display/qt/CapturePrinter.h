#pragma once

#include <QString>
#include <memory>

class QPrinter;

namespace korvane {

class CKorvaneView;
class PagedPrint;
class ViewFonts;

// Print jobs of the capture list: the layout's pages painted on a printer (one logical unit per
// printer dot), pages laid out as they are asked for.
class CapturePrinter {
  public:
    // The default printer; where the machine has no printer at all, a PDF printer of 1200 dots
    // per inch stands in, so that a printer font can still be chosen and previews still work.
    [[nodiscard]] static std::unique_ptr<QPrinter> DefaultPrinter();
    [[nodiscard]] static bool HasRealPrinter();

    // Prints pages `fromPage` to `toPage` (0: to the last) of the rows; false when the printer
    // cannot be painted on.
    static bool Print(QPrinter& printer, const CKorvaneView& rows, ViewFonts& fonts,
                      int fromPage = 1, int toPage = 0);
    // The same for any printout's layout (the frames view's, say).
    static bool Print(QPrinter& printer, PagedPrint& layout, ViewFonts& fonts, int fromPage = 1,
                      int toPage = 0);

    // Writes the printout as a PDF file.
    // A failure (with `error` saying why) leaves nothing at `path`: a file there stays as it was.
    static bool PrintToPdf(const QString& path, const CKorvaneView& rows, ViewFonts& fonts,
                           QString* error);
};

}  // namespace korvane
