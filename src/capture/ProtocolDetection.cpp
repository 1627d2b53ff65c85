#include "ProtocolDetection.h"

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

#include "ChannelSettings.h"

namespace korvane {

namespace {

// (parity, byte size) in the order detection tries them: the combinations without parity last.
constexpr std::array<std::pair<std::uint8_t, std::uint8_t>, 15> kCombinations = {{
    {parity::kOdd, 6},
    {parity::kOdd, 7},
    {parity::kOdd, 8},
    {parity::kEven, 6},
    {parity::kEven, 7},
    {parity::kEven, 8},
    {parity::kMark, 6},
    {parity::kMark, 7},
    {parity::kMark, 8},
    {parity::kSpace, 6},
    {parity::kSpace, 7},
    {parity::kSpace, 8},
    {parity::kNone, 6},
    {parity::kNone, 7},
    {parity::kNone, 8},
}};

}  // namespace

namespace {

// One and a half stop bits exist only with 5 data bits; with 6 to 8 the port takes two, as a
// UART's stop-bit setting gives (a port refuses 1.5 with more than 5 bits).
LineSettings WithPossibleStopBits(LineSettings line) {
    if (line.byteSize != 5 && line.stopBits == stopBits::kOneAndHalf) {
        line.stopBits = stopBits::kTwo;
    }
    return line;
}

}  // namespace

LineSettings NextDetectionSettings(const LineSettings& current) {
    LineSettings next = current;
    const auto combination = std::find(kCombinations.begin(), kCombinations.end(),
                                       std::pair{current.parity, current.byteSize});
    if (combination != kCombinations.end() && combination + 1 != kCombinations.end()) {
        std::tie(next.parity, next.byteSize) = *(combination + 1);
        return WithPossibleStopBits(next);
    }
    std::tie(next.parity, next.byteSize) = kCombinations.front();
    const auto speed = std::find(kBaudRates.begin(), kBaudRates.end(), current.baudRate);
    next.baudRate = (speed != kBaudRates.end() && speed + 1 != kBaudRates.end())
                        ? *(speed + 1)
                        : kBaudRates.front();
    return WithPossibleStopBits(next);
}

}  // namespace korvane
