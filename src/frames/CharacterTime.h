#pragma once

#include <cstdint>

#include "LineSettings.h"

namespace korvane {

// How long one character takes on the line: a start bit, the data bits, the parity bit if any
// and the stop bits, at the line's speed; in ticks of a counter of `frequency` per second.
[[nodiscard]] std::int64_t CharacterTicks(const LineSettings& line, std::int64_t frequency);

// The silence that ends a Modbus RTU frame: 3.5 character times, or 1.75 ms above 19200 bit/s.
[[nodiscard]] std::int64_t ModbusFrameGapTicks(const LineSettings& line, std::int64_t frequency);

// The longest pause a Modbus RTU frame may hold between two of its bytes: 1.5 character times, or
// 750 us above 19200 bit/s. A unit that keeps the rule drops a frame with a longer one.
[[nodiscard]] std::int64_t ModbusPauseLimitTicks(const LineSettings& line, std::int64_t frequency);

}  // namespace korvane
