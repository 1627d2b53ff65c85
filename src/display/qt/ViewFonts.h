#pragma once

#include <QFont>
#include <functional>
#include <optional>

#include "FontSettings.h"

class QPaintDevice;
class QWidget;

namespace korvane {

// The list font and the printer font of the capture view: the fonts applied when the view is
// made, "Font...", "Printer Font..." and "Mirror Font", and the mirror font that a print job makes
// from the list font when no printer font is chosen.
class ViewFonts {
  public:
    // `list` is the widget that shows the list font, or null where no list is shown.
    ViewFonts(FontSettings& settings, QWidget* list);

    // The stored fonts, as the view is made.
    void ApplyStoredFonts();

    // Asks for a font: the initial font, and whether printer fonts are meant; nothing on Cancel.
    std::function<std::optional<QFont>(const QFont& initial, bool printer)> chooseFont;
    // The printer the printer font is chosen for (the default printer, or the PDF stand-in).
    std::function<QPaintDevice*()> defaultPrinter;

    void OnFont();
    void OnPrinterFont();
    void OnMirrorFont();
    [[nodiscard]] bool HasPrinterFont() const {
        return printFont_.has_value();
    }  // "Printer Font..." checked

    [[nodiscard]] QFont ListFont() const;
    // The rows' font for this job, if any: the printer font, or a mirror of the list font made
    // for the printer's resolution (none when the list shows the system font).
    void BeginPrintJob(const QPaintDevice& printer);
    void EndPrintJob();
    [[nodiscard]] const std::optional<QFont>& PrintFont() const { return printFont_; }

    [[nodiscard]] static int ScreenDpiY();
    [[nodiscard]] static int ScreenDpiX();

  private:
    // The list's font, for the rows and the column header.
    void ShowListFont(const QFont& font);
    FontSettings& settings_;
    QWidget* list_;
    std::optional<QFont> listFont_;
    std::optional<QFont> printerFont_;
    std::optional<QFont> printFont_;  // the printer font, or during a job the mirror font
    bool mirrorActive_ = false;
};

}  // namespace korvane
