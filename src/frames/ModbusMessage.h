#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Frame.h"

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
    std::vector<std::uint16_t> values;
    bool bits = false;  // `values` are coils or inputs
    bool crcGood = false;
    std::uint16_t crcExpected = 0;
    bool whole = false;  // the frame holds everything its function announces

    // Reads a frame; `role` says whether it is a request or a response.
    [[nodiscard]] static ModbusMessage Read(const std::vector<std::uint8_t>& bytes, FrameRole role);

    // "Read Holding Registers"; "Function 0x41" for one the table does not know.
    [[nodiscard]] static std::string FunctionName(std::uint8_t function);
    // "Illegal Data Address"; "Exception 0x11" for one the table does not know.
    [[nodiscard]] static std::string ExceptionName(std::uint8_t code);

    // One line: "Read Holding Registers unit 1, 0x0000 x 2", "unit 1: 0x0001, 0x0002",
    // "unit 1: exception 2 Illegal Data Address (Read Holding Registers)".
    [[nodiscard]] std::string Summary() const;
};

}  // namespace korvane
