/*
 * Converts between the stored font description and QFont, with sizes carried as pixels both ways.
 * A round trip keeps the size but not its sign: a height of 13 comes back as -13.
 */
#include "FontConversion.h"

#include <cmath>
#include <cstdlib>

namespace korvane {

QFont ToQFont(const FontDescription& description) {
    QFont font(QString::fromStdString(description.faceName));
    // Qt refuses a pixel size below 1, so a height of 0 becomes 1.
    font.setPixelSize(std::max(1, std::abs(description.height)));
    // Qt accepts weights from 1 to 1000, so 1200 becomes 1000.
    font.setWeight(description.weight <= 0
                       ? QFont::Normal
                       : static_cast<QFont::Weight>(std::clamp(description.weight, 1, 1000)));
    font.setItalic(description.italic != 0);
    font.setUnderline(description.underline != 0);
    font.setStrikeOut(description.strikeOut != 0);
    return font;
}

FontDescription FromQFont(const QFont& font, int dpiY) {
    FontDescription description;
    // A font sized in points reports a pixel size of -1. Its points are converted at 72 to the
    // inch: 10 points at 96 dpi give 13.33, so 13 pixels and a height of -13.
    const int pixels = font.pixelSize() > 0
                           ? font.pixelSize()
                           : static_cast<int>(std::lround(font.pointSizeF() * dpiY / 72.0));
    description.height = -std::max(1, pixels);
    description.weight = font.weight();
    description.italic = font.italic() ? 1 : 0;
    description.underline = font.underline() ? 1 : 0;
    description.strikeOut = font.strikeOut() ? 1 : 0;
    description.charSet = 1;
    description.faceName = font.family().toStdString().substr(0, FontDescription::kFaceNameLimit);
    return description;
}

}  // namespace korvane
