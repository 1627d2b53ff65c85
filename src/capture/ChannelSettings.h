#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "LineSettings.h"

// The settings of the two channels: value codes, defaults and the summary text of the line
// settings.
namespace korvane {

namespace parity {
inline constexpr std::uint8_t kNone = 0;
inline constexpr std::uint8_t kOdd = 1;
inline constexpr std::uint8_t kEven = 2;
inline constexpr std::uint8_t kMark = 3;
inline constexpr std::uint8_t kSpace = 4;
}  // namespace parity

namespace stopBits {
inline constexpr std::uint8_t kOne = 0;
inline constexpr std::uint8_t kOneAndHalf = 1;
inline constexpr std::uint8_t kTwo = 2;
}  // namespace stopBits

// The speeds offered by the configuration and stepped through by protocol detection, in order.
inline constexpr std::array<std::uint32_t, 12> kBaudRates = {
    110, 300, 600, 1200, 2400, 4800, 9600, 14400, 19200, 38400, 56000, 57600};
// The byte sizes offered by the configuration and stepped through by protocol detection.
inline constexpr std::array<std::uint8_t, 3> kByteSizes = {6, 7, 8};

inline constexpr int kChannelCount = 2;
inline constexpr bool kDefaultEnabled = true;
inline constexpr bool kDefaultProtocolDetection = true;
inline constexpr bool kDefaultDsrAware = false;
inline constexpr bool kDefaultCtsAware = false;
inline constexpr bool kDefaultSynchroniseSpeed = true;
// The default line settings are those of a default-constructed LineSettings: 9600 8-O-0.

// COM port number that a channel (0 for Channel 1, 1 for Channel 2) opens by default.
[[nodiscard]] constexpr std::int32_t DefaultPortNumber(int channel) {
    return channel + 1;
}

// "N", "O", "E", "M" or "S". A parity code above 4 (only a damaged or foreign capture file brings
// one, and it is taken as it stands) shows as "?" so that the summary still has its shape.
[[nodiscard]] const char* ParityLetter(std::uint8_t parityCode);

// The summary text of line settings, "%d %d-%s-%d": speed, byte size, parity letter and the
// stop-bit code (0, 1 or 2, not the number of stop bits), as in "9600 8-O-0".
[[nodiscard]] std::string FormatSettings(const LineSettings& settings);

}  // namespace korvane
