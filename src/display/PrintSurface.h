#pragma once

#include <string>

namespace korvane {

// A rectangle in the printer's logical units (one unit per printer dot).
struct PrintRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    friend bool operator==(const PrintRect&, const PrintRect&) = default;
};

// What the print layout draws on: a printer page (QPainter on a QPrinter) or a recording fake.
class PrintSurface {
  public:
    virtual ~PrintSurface() = default;
    // The character height of the font in use.
    [[nodiscard]] virtual int TextHeight() const = 0;
    [[nodiscard]] virtual int TextWidth(const std::string& text) const = 0;
    // The page's resolution across, in dots per inch.
    [[nodiscard]] virtual int DotsPerInch() const = 0;
    virtual void TextOut(int x, int y, const std::string& text) = 0;
    // One line, vertically centred in the cell, not clipped to it (longer texts run on).
    virtual void DrawCell(const PrintRect& cell, const std::string& text) = 0;
    virtual void Line(int x1, int y1, int x2, int y2) = 0;
    // The whole printable area of the page.
    [[nodiscard]] virtual PrintRect Printable() const = 0;
    // Selects the rows' print font when there is one; false when there is none.
    virtual bool SelectPrintFont() = 0;
    virtual void RestoreFont() = 0;
    virtual void SaveState() = 0;
    virtual void RestoreState() = 0;
    // From now until RestoreState nothing drawn reaches the page.
    virtual void ClipAll() = 0;
};

}  // namespace korvane
