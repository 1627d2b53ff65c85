#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace korvane {

// How a frame's check value is made: a CRC by its width, polynomial, initial value, reflection
// of input and output and final XOR, or one of the plain byte sums.
struct CheckParameters {
    enum class Kind : std::uint8_t {
        Crc,
        Sum8,  // the sum of the bytes modulo 256
        Xor8,  // the XOR of the bytes
        Lrc,   // the two's complement of the sum of the bytes modulo 256
    };
    const char* name = "";
    Kind kind = Kind::Crc;
    int width = 8;  // bits, 8 to 32
    std::uint32_t polynomial = 0;
    std::uint32_t initial = 0;
    bool reflectIn = false;
    bool reflectOut = false;
    std::uint32_t finalXor = 0;

    // Bytes the check value takes on the wire.
    [[nodiscard]] constexpr int Bytes() const { return kind == Kind::Crc ? (width + 7) / 8 : 1; }
    [[nodiscard]] constexpr std::uint32_t Mask() const {
        return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
    }

    // A CRC described by "width=16 poly=0x8005 init=0xFFFF refin=true refout=true
    // xorout=0x0000" (fields in any order, numbers in hex with 0x or in decimal); nullopt with
    // `problem` naming the field that is wrong.
    [[nodiscard]] static std::optional<CheckParameters> Described(std::string_view text,
                                                                  std::string& problem);
};

// The lowest `width` bits of `value` in the opposite order.
[[nodiscard]] constexpr std::uint32_t Reflected(std::uint32_t value, int width) {
    std::uint32_t reflected = 0;
    for (int bit = 0; bit < width; ++bit) {
        if ((value >> bit) & 1u) {
            reflected |= 1u << (width - 1 - bit);
        }
    }
    return reflected;
}

// A CRC's table of one byte a step: for a reflected CRC the register shifts right and a byte
// enters at its low end; otherwise it shifts left and a byte enters at its top.
[[nodiscard]] constexpr std::array<std::uint32_t, 256> CrcTable(const CheckParameters& crc) {
    std::array<std::uint32_t, 256> table{};
    const std::uint32_t mask = crc.Mask();
    const std::uint32_t top = 1u << (crc.width - 1);
    const std::uint32_t reflectedPolynomial = Reflected(crc.polynomial, crc.width);
    for (std::uint32_t byte = 0; byte < 256; ++byte) {
        std::uint32_t value = crc.reflectIn ? byte : byte << (crc.width - 8);
        for (int bit = 0; bit < 8; ++bit) {
            if (crc.reflectIn) {
                value = (value & 1u) != 0 ? (value >> 1) ^ reflectedPolynomial : value >> 1;
            } else {
                value = (value & top) != 0 ? ((value << 1) ^ crc.polynomial) & mask
                                           : (value << 1) & mask;
            }
        }
        table[byte] = value;
    }
    return table;
}

}  // namespace korvane
