#pragma once

#include <array>
#include <cstdint>

namespace korvane {

// The eight columns of the capture list, in order, with their widths in pixels.
struct DisplayColumn {
    const char* title;
    int width;
};

inline constexpr std::array<DisplayColumn, 8> kDisplayColumns = {{{"Port", 50},
                                                                  {"Event", 80},
                                                                  {"Error", 80},
                                                                  {"State", 80},
                                                                  {"Hexa", 150},
                                                                  {"Text", 150},
                                                                  {"Warning", 150},
                                                                  {"Time", 100}}};

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
    friend bool operator==(const Rgb&, const Rgb&) = default;
};

// Rows from COM1 are drawn in teal, all others in olive.
inline constexpr Rgb kPortOneColour{0, 128, 128};
inline constexpr Rgb kOtherPortColour{128, 128, 0};

}  // namespace korvane
