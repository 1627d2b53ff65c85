#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "Frame.h"
#include "InlineVector.h"

namespace korvane {

// What one Modbus RTU frame says, read from its bytes: the unit, the function, the addresses,
// quantities and values the function carries, an exception, and whether the CRC holds.
struct ModbusMessage {
    std::uint8_t unit = 0;
    std::uint8_t function = 0;  // without the exception bit
    bool exception = false;
    std::uint8_t exceptionCode = 0;
    FrameRole role = FrameRole::Unknown;
    std::optional<std::uint16_t> address;
    std::optional<std::uint16_t> quantity;
    // Register values (16 bits, unsigned) or coil and input states (0 or 1, in order).
    InlineVector<std::uint16_t, 16> values;
    bool bits = false;  // `values` are coils or inputs
    bool crcGood = false;
    std::uint16_t crcExpected = 0;

    // Reads a frame; `role` says whether it is a request or a response.
    [[nodiscard]] static ModbusMessage Read(std::span<const std::uint8_t> bytes, FrameRole role);
    // Reads a frame the Modbus RTU framer cut into `message` (a new one): one it found sound has
    // its CRC checked already.
    static void Read(const Frame& frame, ModbusMessage& message);

    // "Read Holding Registers"; "Function 0x41" for one the function table does not hold.
    [[nodiscard]] static std::string FunctionName(std::uint8_t function);
    // "Illegal Data Address"; "Exception 0x11" for one the table does not know.
    [[nodiscard]] static std::string ExceptionName(std::uint8_t code);

    // One line, of the frame `bytes` it was read from: "Read Holding Registers unit 1, 0x0000 x
    // 2", "unit 1: 0x0001, 0x0002", "unit 1: exception 2 Illegal Data Address (Read Holding
    // Registers)".
    [[nodiscard]] std::string Summary(std::span<const std::uint8_t> bytes) const;
    // The same, appended to `out`.
    void AppendSummary(std::span<const std::uint8_t> bytes, std::string& out) const;
    // The same of the frame's `body`, the bytes before its check (CRC or LRC).
    void AppendSummaryOfBody(std::span<const std::uint8_t> body, std::string& out) const;

    // Reads a frame's body (the bytes before its check) into `message` (a new one): the unit,
    // the function and what it carries; the check is left to the caller.
    static void ReadBody(std::span<const std::uint8_t> body, FrameRole role,
                         ModbusMessage& message);

  private:
    // Reads the unit, the function and the exception code from the frame's `bytes` and what the
    // function carries from its `body`.
    static void ReadFields(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> body,
                           FrameRole role, ModbusMessage& message);
    // Checks the CRC.
    void CheckCrc(std::span<const std::uint8_t> bytes);
};

}  // namespace korvane
