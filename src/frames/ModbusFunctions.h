#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace korvane {

struct ModbusMessage;

// What a length rule can say of a frame from its first bytes, besides its whole length (CRC
// included).
namespace modbusLength {
inline constexpr int kMoreBytes = 0;  // more bytes are needed to tell
inline constexpr int kUntold = -1;    // the function does not fix it: only the CRC can tell
}  // namespace modbusLength

// What one Modbus function code means: its name, how long its requests and responses are, how
// their fields read and what a row says of them. One entry per function, used by the framer
// (lengths), the decoder (fields), the summaries and every list of names.
struct ModbusFunction {
    // A frame's whole length from its first `count` bytes, or a modbusLength value.
    using Length = int (*)(const std::uint8_t* bytes, std::size_t count);
    // Reads the fields a frame carries into `message` (its unit, function and role are read);
    // `body` is the frame without its CRC.
    using Reader = void (*)(std::span<const std::uint8_t> body, ModbusMessage& message);
    // The frame in one line, from what Reader read and the body, appended to `out`.
    using Describer = void (*)(const ModbusMessage& message, std::span<const std::uint8_t> body,
                               std::string& out);

    std::uint8_t code;
    const char* name;
    Length requestLength;
    Length responseLength;
    Reader read;
    Describer describe;
};

// The name of an exception code ("Illegal Data Address"); nullptr for one the table does not
// hold.
[[nodiscard]] const char* ModbusExceptionName(std::uint8_t code);

// The description of `code` (without the exception bit); nullptr for one the table does not hold.
[[nodiscard]] const ModbusFunction* FindModbusFunction(std::uint8_t code);

// A request's or response's whole length from its first `count` bytes (an exception response is
// 5 bytes), or a modbusLength value; kUntold for a function the table does not hold.
[[nodiscard]] int ModbusRequestLength(const std::uint8_t* bytes, std::size_t count);
[[nodiscard]] int ModbusResponseLength(const std::uint8_t* bytes, std::size_t count);

// "0x002A", "7", appended: the numbers of every Modbus summary, written without a format string.
void AppendHex16(std::string& out, std::uint16_t value);
void AppendNumber(std::string& out, std::uint32_t value);

}  // namespace korvane
