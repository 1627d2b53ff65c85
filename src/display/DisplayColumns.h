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

// The widest texts the Time and Warning cells hold: a time since the first record with six
// integer digits, the date and time of day, and the longest warning the capture writes (a lost
// port whose device was closed; a line error of unknown kind with the settings detection tried).
inline constexpr std::array<const char*, 2> kWidestTimeTexts = {" 000000.000000000",
                                                                "0000-00-00 00:00:00.000000"};
inline constexpr std::array<const char*, 2> kWidestWarnings = {"Port lost: the device was closed",
                                                               "Unknown Error4000000 8-M-2"};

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
