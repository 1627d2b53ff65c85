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
    // Table k gives the register after a byte followed by k zero bytes: a reflected 16-bit CRC
    // takes four bytes a step whose lookups do not wait on each other.
    std::array<std::array<std::uint32_t, 256>, 4> tables_{};
    bool fourAStep_ = false;
    bool modbus_ = false;
};

}  // namespace korvane
