/*
 * Converts line settings to counter ticks in whole numbers, rounding down in one division at the
 * end.
 */
#include "CharacterTime.h"

namespace korvane {

namespace {

// Bits of one character, in halves (one and a half stop bits).
std::int64_t HalfBits(const LineSettings& line) {
    // A data size outside 5 to 8 counts as 8. With no parity and stopBits 0 the sum is 2 * (1 + 8)
    // + 2 = 20 halves, or ten bits.
    const std::int64_t data = line.byteSize >= 5 && line.byteSize <= 8 ? line.byteSize : 8;
    const std::int64_t parity = line.parity == 0 ? 0 : 1;
    const std::int64_t stopHalves = line.stopBits == 1 ? 3 : line.stopBits == 2 ? 4 : 2;
    return 2 * (1 + data + parity) + stopHalves;
}

}  // namespace

std::int64_t CharacterTicks(const LineSettings& line, std::int64_t frequency) {
    const std::int64_t speed = line.baudRate == 0 ? 9600 : line.baudRate;
    if (frequency <= 0) {
        return 0;
    }
    return HalfBits(line) * frequency / (2 * speed);
}

std::int64_t ModbusFrameGapTicks(const LineSettings& line, std::int64_t frequency) {
    if (line.baudRate > 19200) {
        return frequency * 175 / 100'000;  // 1.75 ms
    }
    const std::int64_t speed = line.baudRate == 0 ? 9600 : line.baudRate;
    // 3.5 characters of half bits make the factor 7 / 4: 20 halves at 9600 bit/s with 10'000'000
    // ticks a second give 36'458 ticks.
    return frequency <= 0 ? 0 : HalfBits(line) * 7 * frequency / (4 * speed);
}

std::int64_t ModbusPauseLimitTicks(const LineSettings& line, std::int64_t frequency) {
    if (line.baudRate > 19200) {
        return frequency * 75 / 100'000;  // 750 us
    }
    const std::int64_t speed = line.baudRate == 0 ? 9600 : line.baudRate;
    // 1.5 characters make the factor 3 / 4, so the same line gives 15'625 ticks.
    return frequency <= 0 ? 0 : HalfBits(line) * 3 * frequency / (4 * speed);
}

}  // namespace korvane
