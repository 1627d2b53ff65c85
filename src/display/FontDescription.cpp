/*
 * Scales fonts between resolutions with a 64-bit multiply and divide that rounds to the nearest
 * integer.
 */
#include "FontDescription.h"

#include <cstdlib>

namespace korvane {

std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c) {
    if (c == 0) {
        return -1;
    }
    const std::int64_t product = static_cast<std::int64_t>(a) * b;
    // Half the divisor is added to the magnitude before truncating, so both signs round alike: -12
    // * 600 / 96 gives (7200 + 48) / 96 = 75, then -75.
    const std::int64_t magnitude =
        (std::llabs(product) + std::llabs(static_cast<std::int64_t>(c)) / 2) /
        std::llabs(static_cast<std::int64_t>(c));
    const bool negative = (product < 0) != (c < 0);
    return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

FontDescription ScaleFont(const FontDescription& font, int fromDpiX, int fromDpiY, int toDpiX,
                          int toDpiY) {
    FontDescription scaled = font;
    scaled.height = MulDiv(font.height, toDpiY, fromDpiY);
    scaled.width = MulDiv(font.width, toDpiX, fromDpiX);
    return scaled;
}

}  // namespace korvane
