#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Frame.h"
#include "InlineVector.h"
#include "ModbusMessage.h"

namespace korvane {

// A Modbus ASCII frame read as the Modbus message it carries: `:`, the address, function and
// data as pairs of hex digits, the LRC (the two's complement of their sum), CR LF. What the
// bytes say is read as Modbus RTU reads it, by the one table of functions.
class ModbusAsciiText {
  public:
    // Address, function, data and LRC.
    using Binary = InlineVector<std::uint8_t, 64>;

    // The bytes the frame's hex pairs stand for into `out`; false where the frame is not `:`,
    // pairs of hex digits and CR LF, or carries less than an address, a function and an LRC.
    [[nodiscard]] static bool Decode(std::span<const std::uint8_t> ascii, Binary& out);
    // The LRC of the bytes before it.
    [[nodiscard]] static std::uint8_t Lrc(std::span<const std::uint8_t> body);
    // Whether decoded bytes end in the LRC of those before.
    [[nodiscard]] static bool LrcHolds(const Binary& binary);
    // Reads a frame into `message` (a new one): its fields, and in crcGood and crcExpected
    // whether the LRC holds and the LRC it should be. False where the frame is no whole one.
    static bool Read(const Frame& frame, ModbusMessage& message);
    // The frame's summary, as Modbus RTU's of the same message; false where it is no whole frame.
    static bool AppendSummary(const ModbusMessage& message, std::span<const std::uint8_t> ascii,
                              std::string& out);
    // The Modbus RTU frame of the same address, function and data into `out`: its CRC holds
    // exactly where the LRC held. False (and nothing in `out`) where the frame is no whole one.
    static bool RtuEquivalent(std::span<const std::uint8_t> ascii, std::vector<std::uint8_t>& out);
};

}  // namespace korvane
