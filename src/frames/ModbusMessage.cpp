/*
 * Decodes the bytes of a Modbus RTU frame, the two CRC bytes included, into fields, and puts those
 * fields into words. Both forms of Read go through ReadFields and then settle the CRC, one by
 * computing it, the other by taking over the framer's finding where it can. A short frame is
 * decoded as far as its bytes go, and `whole` tells whether the length fits the function. Summary
 * works from the fields alone and leaves out an address or quantity that was not read.
 */
#include "ModbusMessage.h"

#include <cstdio>

#include "Crc16Modbus.h"

namespace korvane {

namespace {

struct Named {
    std::uint8_t code;
    const char* name;
};

constexpr Named kFunctions[] = {
    {1, "Read Coils"},
    {2, "Read Discrete Inputs"},
    {3, "Read Holding Registers"},
    {4, "Read Input Registers"},
    {5, "Write Single Coil"},
    {6, "Write Single Register"},
    {7, "Read Exception Status"},
    {8, "Diagnostics"},
    {11, "Get Comm Event Counter"},
    {12, "Get Comm Event Log"},
    {15, "Write Multiple Coils"},
    {16, "Write Multiple Registers"},
    {17, "Report Server ID"},
    {22, "Mask Write Register"},
    {23, "Read/Write Multiple Registers"},
    {24, "Read FIFO Queue"},
};

constexpr Named kExceptions[] = {
    {1, "Illegal Function"},
    {2, "Illegal Data Address"},
    {3, "Illegal Data Value"},
    {4, "Server Device Failure"},
    {5, "Acknowledge"},
    {6, "Server Device Busy"},
    {8, "Memory Parity Error"},
    {0x0A, "Gateway Path Unavailable"},
    {0x0B, "Gateway Target Device Failed to Respond"},
};

std::string Hex16(std::uint16_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%04X", value);
    return text;
}

// High byte first, as Modbus sends its fields: 0x01 0x2C gives 300. The caller makes sure that at
// + 1 is within the bytes.
std::uint16_t U16(std::span<const std::uint8_t> bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes[at] << 8 | bytes[at + 1]);
}

// The values of `count` registers from `at`, as far as the bytes go (the CRC excluded).
void ReadRegisters(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t count,
                   ModbusMessage& message) {
    // The byte count in a frame may promise more than arrived. With 7 bytes and a count of 4, the
    // first register ends at 5, just before the CRC, and is read; the second would end at 7 and is
    // not. The subtraction needs at least two bytes, which the callers have checked.
    for (std::size_t i = 0; i < count && at + 2 * i + 2 <= bytes.size() - 2; ++i) {
        message.values.push_back(U16(bytes, at + 2 * i));
    }
}

void ReadBits(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t byteCount,
              ModbusMessage& message) {
    message.bits = true;
    for (std::size_t i = 0; i < byteCount && at + i < bytes.size() - 2; ++i) {
        // The lowest bit is the first coil or input: 0x05 gives 1 0 1 0 0 0 0 0. Each byte adds
        // eight values, padding included.
        for (int bit = 0; bit < 8; ++bit) {
            message.values.push_back(static_cast<std::uint16_t>((bytes[at + i] >> bit) & 1));
        }
    }
}

}  // namespace

std::string ModbusMessage::FunctionName(std::uint8_t function) {
    for (const Named& named : kFunctions) {
        if (named.code == function) {
            return named.name;
        }
    }
    // A code outside the table still gets a readable name: 0x2B becomes "Function 0x2B".
    char text[24];
    std::snprintf(text, sizeof text, "Function 0x%02X", function);
    return text;
}

std::string ModbusMessage::ExceptionName(std::uint8_t code) {
    for (const Named& named : kExceptions) {
        if (named.code == code) {
            return named.name;
        }
    }
    char text[24];
    std::snprintf(text, sizeof text, "Exception 0x%02X", code);
    return text;
}

ModbusMessage ModbusMessage::Read(std::span<const std::uint8_t> bytes, FrameRole role) {
    ModbusMessage message;
    ReadFields(bytes, role, message);
    message.CheckCrc(bytes);
    return message;
}

void ModbusMessage::CheckCrc(std::span<const std::uint8_t> bytes) {
    // Shorter frames have no room for unit, function and CRC, so both CRC fields keep what they
    // held.
    if (bytes.size() >= 4) {
        crcExpected = Crc16Modbus(bytes.data(), bytes.size() - 2);
        // The CRC travels low byte first, unlike the other fields: 0x1234 arrives as 0x34 0x12.
        crcGood = bytes[bytes.size() - 2] == (crcExpected & 0xFF) &&
                  bytes[bytes.size() - 1] == (crcExpected >> 8);
    }
}

void ModbusMessage::Read(const Frame& frame, ModbusMessage& message) {
    ReadFields(frame.bytes, frame.role, message);
    const std::size_t n = frame.bytes.size();
    // Only a frame in doubt has its CRC computed here, which spares a second pass over the others.
    if (frame.checkFailed || frame.incomplete || n < 4) {
        message.CheckCrc(frame.bytes);
        return;
    }
    // The framer found the CRC sound: the expected value is the one the frame carries.
    message.crcExpected = static_cast<std::uint16_t>(frame.bytes[n - 2] | frame.bytes[n - 1] << 8);
    message.crcGood = true;
}

// The message should come in fresh: values are appended to it, and fields the bytes do not reach
// are left as they are.
void ModbusMessage::ReadFields(std::span<const std::uint8_t> bytes, FrameRole role,
                               ModbusMessage& message) {
    message.role = role;
    if (bytes.size() >= 1) {
        message.unit = bytes[0];
    }
    if (bytes.size() >= 2) {
        // The top bit marks an exception: 0x83 is an exception to function 3.
        message.function = bytes[1] & 0x7F;
        message.exception = (bytes[1] & 0x80) != 0;
    }
    const std::size_t n = bytes.size();
    if (message.exception) {
        if (n >= 3) {
            message.exceptionCode = bytes[2];
        }
        // Unit, function, code and two CRC bytes.
        message.whole = n == 5;
        return;
    }
    // A role other than Response is read as a request.
    const bool request = message.role != FrameRole::Response;
    switch (message.function) {
        case 1:
        case 2:
        case 3:
        case 4:
            if (request) {
                if (n >= 6) {
                    message.address = U16(bytes, 2);
                    message.quantity = U16(bytes, 4);
                }
                // Unit, function, address, quantity and CRC: 1 + 1 + 2 + 2 + 2 bytes.
                message.whole = n == 8;
            } else if (n >= 3) {
                const std::size_t count = bytes[2];
                if (message.function <= 2) {
                    ReadBits(bytes, 3, count, message);
                } else {
                    // The count is in bytes, two to a register.
                    ReadRegisters(bytes, 3, count / 2, message);
                }
                // Five bytes surround the data: two registers make a count of 4 and a frame of 9.
                message.whole = n == 5 + count;
            }
            break;
        case 5:
        case 6:
            if (n >= 6) {
                message.address = U16(bytes, 2);
                message.values.push_back(U16(bytes, 4));
                message.bits = message.function == 5;
            }
            // Request and response have the same layout here, so the role does not matter.
            message.whole = n == 8;
            break;
        case 15:
        case 16:
            if (n >= 6) {
                message.address = U16(bytes, 2);
                message.quantity = U16(bytes, 4);
            }
            if (request && n >= 7) {
                const std::size_t count = bytes[6];
                if (message.function == 15) {
                    ReadBits(bytes, 7, count, message);
                    // The coils come padded to whole bytes: 10 coils in 2 bytes are read as 16
                    // values and cut back to 10.
                    if (message.quantity && message.values.size() > *message.quantity) {
                        message.values.resize(*message.quantity);
                    }
                } else {
                    ReadRegisters(bytes, 7, count / 2, message);
                }
                message.whole = n == 9 + count;
            } else {
                // A response repeats only address and quantity; a request too short for its byte
                // count also ends here and is not whole.
                message.whole = n == 8;
            }
            break;
        default:
            // No length rule is kept for other functions, so any length passes and only unit and
            // function are read.
            message.whole = true;
            break;
    }
}

std::string ModbusMessage::Summary() const {
    const std::string unitText = "unit " + std::to_string(unit);
    if (exception) {
        return unitText + ": exception " + std::to_string(exceptionCode) + " " +
               ExceptionName(exceptionCode) + " (" + FunctionName(function) + ")";
    }
    std::string text;
    // Bits are listed as "1 0 1", registers as "0x0001, 0x0002".
    auto valuesText = [&] {
        std::string list;
        for (std::size_t i = 0; i < values.size(); ++i) {
            list += i == 0 ? "" : (bits ? " " : ", ");
            list += bits ? std::to_string(values[i]) : Hex16(values[i]);
        }
        return list;
    };
    const bool request = role != FrameRole::Response;
    switch (function) {
        case 1:
        case 2:
        case 3:
        case 4:
            if (request) {
                text = FunctionName(function) + " " + unitText;
                if (address && quantity) {
                    text += ", " + Hex16(*address) + " x " + std::to_string(*quantity);
                }
            } else {
                text = unitText + ": " + valuesText();
            }
            return text;
        case 5:
            text = FunctionName(function) + " " + unitText;
            if (address && !values.empty()) {
                text += ", " + Hex16(*address) + " = " +
                        (values[0] == 0xFF00 ? "ON"
                         : values[0] == 0    ? "OFF"
                                             : Hex16(values[0]));
            }
            return text;
        case 6:
            text = FunctionName(function) + " " + unitText;
            if (address && !values.empty()) {
                text += ", " + Hex16(*address) + " = " + Hex16(values[0]);
            }
            return text;
        case 15:
        case 16:
            text = FunctionName(function) + " " + unitText;
            if (address && quantity) {
                text += ", " + Hex16(*address) + " x " + std::to_string(*quantity);
            }
            // Only the request carries the values written.
            if (request && !values.empty()) {
                text += ": " + valuesText();
            }
            return text;
        default:
            return FunctionName(function) + " " + unitText;
    }
}

}  // namespace korvane
