#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// How a register's value reads: one register as an unsigned or a signed (two's complement)
// 16-bit number, or two registers that follow each other as an unsigned or signed 32-bit number
// or an IEEE 754 single-precision float.
enum class RegisterFormat { Unsigned16, Signed16, Unsigned32, Signed32, Float32 };

// Which of two registers holds the high 16 bits of a 32-bit value: the first (as Modbus sends
// bytes, high first) or the second (the order many devices keep their words in).
enum class WordOrder { HighFirst, LowFirst };

// How many registers a value of `format` takes: 1 or 2.
[[nodiscard]] constexpr std::size_t RegisterCount(RegisterFormat format) {
    return format == RegisterFormat::Unsigned16 || format == RegisterFormat::Signed16 ? 1 : 2;
}

// The value of `words` (the registers from the first, at least RegisterCount(format) of them).
// Every 32-bit integer is exact in a double; a float's infinities and NaNs are kept as such.
[[nodiscard]] double RegisterValue(std::span<const std::uint16_t> words, RegisterFormat format,
                                   WordOrder order);

// The value as text: integers in full, a float in the fewest digits that read back as the same
// float ("nan", "inf" and "-inf" for those), with a point whatever the locale.
[[nodiscard]] std::string RegisterValueText(double value, RegisterFormat format);

}  // namespace korvane
