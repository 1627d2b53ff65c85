/*
 * Holds the list font at screen size and the print font in printer dots, and keeps the settings in
 * step with what the user chooses. The view applies the stored fonts once; OnFont and
 * OnPrinterFont then ask through chooseFont and write both the member and the setting.
 * BeginPrintJob and EndPrintJob bracket a job: the first lends a font made from the list font when
 * none was chosen, the second takes it back.
 */
#include "ViewFonts.h"

#include <QApplication>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPaintDevice>
#include <QScreen>
#include <QTableView>
#include <QWidget>

#include "FontConversion.h"

namespace korvane {

ViewFonts::ViewFonts(FontSettings& settings, QWidget* list) : settings_(settings), list_(list) {
    // The lambda reads list_ through `this`, so the object must stay where it is while this
    // chooser is in use. It ignores the flag: one dialog serves both fonts.
    chooseFont = [this](const QFont& initial, bool) -> std::optional<QFont> {
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, list_);
        return ok ? std::optional<QFont>(chosen) : std::nullopt;
    };
}

int ViewFonts::ScreenDpiY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    // The cast drops any fraction, so 96.7 counts as 96; 96 also stands in when there is no
    // screen.
    return screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchY()) : 96;
}

int ViewFonts::ScreenDpiX() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? static_cast<int>(screen->logicalDotsPerInchX()) : 96;
}

void ViewFonts::ShowListFont(const QFont& font) {
    if (list_ == nullptr) {
        return;
    }
    list_->setFont(font);
    // The header has a font of its own class from the platform, which the list's font does not
    // reach: it is given the list font too.
    if (auto* table = qobject_cast<QTableView*>(list_)) {
        table->horizontalHeader()->setFont(font);
    }
}

void ViewFonts::ApplyStoredFonts() {
    // A height of 0 means that no font is stored, and the widget then keeps the font it has.
    if (settings_.listFontSetting.height != 0) {
        listFont_ = ToQFont(settings_.listFontSetting);
        ShowListFont(*listFont_);
    }
    if (settings_.printFontSetting.height != 0) {
        printerFont_ = ToQFont(settings_.printFontSetting);  // already in printer dots
        printFont_ = printerFont_;
    }
}

QFont ViewFonts::ListFont() const {
    if (listFont_) {
        return *listFont_;
    }
    return list_ != nullptr ? list_->font() : QApplication::font();
}

void ViewFonts::OnFont() {
    // Copied out and tested before anything is touched, so Cancel leaves font and settings alone.
    const std::optional<QFont> chosen = chooseFont(ListFont(), false);
    if (!chosen) {
        return;
    }
    listFont_ = *chosen;
    ShowListFont(*chosen);
    settings_.listFontSetting = FromQFont(*chosen, ScreenDpiY());
}

void ViewFonts::OnPrinterFont() {
    // An unset callback and one that returns null are treated alike.
    QPaintDevice* printer = defaultPrinter ? defaultPrinter() : nullptr;
    if (printer == nullptr) {
        return;  // no printer: nothing changes
    }
    QFont initial = ListFont();
    if (printFont_) {
        // The printer font is in printer dots: the dialog shows it at screen size.
        const FontDescription onPrinter = FromQFont(*printFont_, printer->logicalDpiY());
        initial = ToQFont(ScaleFont(onPrinter, printer->logicalDpiX(), printer->logicalDpiY(),
                                    ScreenDpiX(), ScreenDpiY()));
    }
    const std::optional<QFont> chosen = chooseFont(initial, true);
    if (!chosen) {
        return;
    }
    const FontDescription onScreen = FromQFont(*chosen, ScreenDpiY());
    // The dialog answers in screen terms, so the height is taken at screen resolution first and
    // then scaled by both axes, the reverse of the step that prepared the initial font.
    settings_.printFontSetting = ScaleFont(onScreen, ScreenDpiX(), ScreenDpiY(),
                                           printer->logicalDpiX(), printer->logicalDpiY());
    printerFont_ = ToQFont(settings_.printFontSetting);
    printFont_ = printerFont_;
}

void ViewFonts::OnMirrorFont() {
    if (!printFont_) {
        return;
    }
    printFont_.reset();
    // The zero height makes ApplyStoredFonts skip the printer font next time; with printFont_
    // empty, the next job derives its font from the list.
    settings_.printFontSetting.height = 0;
}

void ViewFonts::BeginPrintJob(const QPaintDevice& printer) {
    // A chosen printer font wins, and mirrorActive_ stays false so that EndPrintJob won't discard
    // it.
    if (printFont_) {
        return;
    }
    const QFont list = ListFont();
    // Only the family is compared, ignoring case; size and weight play no part.
    if (list.family().compare(QApplication::font().family(), Qt::CaseInsensitive) == 0) {
        return;  // the system font: the rows print in the printer's own font
    }
    const FontDescription onScreen = FromQFont(list, ScreenDpiY());
    printFont_ = ToQFont(ScaleFont(onScreen, ScreenDpiX(), ScreenDpiY(), printer.logicalDpiX(),
                                   printer.logicalDpiY()));
    // Marks printFont_ as borrowed for this job. Without it the mirror would outlast the job and
    // HasPrinterFont would report a choice nobody made.
    mirrorActive_ = true;
}

void ViewFonts::EndPrintJob() {
    if (mirrorActive_) {
        printFont_.reset();
        mirrorActive_ = false;
    }
}

}  // namespace korvane
