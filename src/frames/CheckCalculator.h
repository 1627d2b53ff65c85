#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "CheckParameters.h"

namespace korvane {

// Computes the check value of bytes by its parameters: a CRC a byte at a time by its table, or a
// byte sum.
class CheckCalculator {
  public:
    explicit CheckCalculator(const CheckParameters& parameters);

    [[nodiscard]] std::uint32_t Compute(std::span<const std::uint8_t> bytes) const;
    // Whether the `Bytes()` bytes at `check` are the check of `bytes`, sent low byte first.
    [[nodiscard]] bool HoldsLowFirst(std::span<const std::uint8_t> bytes,
                                     const std::uint8_t* check) const;
    [[nodiscard]] const CheckParameters& Parameters() const { return parameters_; }
    // Whether it computes CRC-16/MODBUS, whose own function (Crc16Modbus) is faster.
    [[nodiscard]] bool IsCrc16Modbus() const { return modbus_; }

  private:
    CheckParameters parameters_;
    std::array<std::uint32_t, 256> table_{};  // the register after a byte
    // Table k in 16 bits gives the register after a byte followed by k zero bytes: a reflected
    // 16-bit CRC takes four bytes a step whose lookups do not wait on each other, from tables
    // that take little cache.
    std::array<std::array<std::uint16_t, 256>, 4> narrow_{};
    bool fourAStep_ = false;
    [[nodiscard]] std::uint32_t Reflected16(std::span<const std::uint8_t> bytes) const;
    bool modbus_ = false;
};

}  // namespace korvane
