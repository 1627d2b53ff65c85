#pragma once

#include <cstdint>
#include <string>

namespace korvane {

// A font as the profile keeps it. Heights and widths are in units of the device the font is meant
// for (screen pixels for the list font, printer dots for the printer font); a negative height is
// the character height, a positive one the cell height, 0 means no font.
struct FontDescription {
    static constexpr std::size_t kFaceNameLimit = 31;

    std::int32_t height = 0;
    std::int32_t width = 0;
    std::int32_t escapement = 0;
    std::int32_t orientation = 0;
    std::int32_t weight = 0;  // 0 default, 400 normal, 700 bold
    std::uint8_t italic = 0;
    std::uint8_t underline = 0;
    std::uint8_t strikeOut = 0;
    std::uint8_t charSet = 0;
    std::uint8_t outPrecision = 0;
    std::uint8_t clipPrecision = 0;
    std::uint8_t quality = 0;
    std::uint8_t pitchAndFamily = 0;
    std::string faceName;  // at most 31 characters

    friend bool operator==(const FontDescription&, const FontDescription&) = default;
};

// a * b / c in 64 bits, rounded to the nearest integer (halves away from zero); -1 when c is 0.
[[nodiscard]] std::int32_t MulDiv(std::int32_t a, std::int32_t b, std::int32_t c);

// The font scaled from one resolution to another (dots per inch, horizontal and vertical).
[[nodiscard]] FontDescription ScaleFont(const FontDescription& font, int fromDpiX, int fromDpiY,
                                        int toDpiX, int toDpiY);

}  // namespace korvane
