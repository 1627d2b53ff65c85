/*
 * Turns the bytes of a Modbus frame into a ModbusMessage and the message back into one line of
 * text. The Read variants differ in how they treat the check, but all go through ReadFields, which
 * handles unit, function and exceptions itself and leaves the rest to the function's table row. A
 * summary needs the same bytes the message was read from, because some describers read the body
 * again.
 */
#include "ModbusMessage.h"

#include <cstdio>

#include "Crc16Modbus.h"
#include "ModbusFunctions.h"

namespace korvane {

namespace {

// The frame without its CRC.
std::span<const std::uint8_t> BodyOf(std::span<const std::uint8_t> bytes) {
    // Four bytes are the least that hold unit, function and CRC. Anything shorter is taken as all
    // body, so its bytes are still read as fields.
    return bytes.first(bytes.size() >= 4 ? bytes.size() - 2 : bytes.size());
}

}  // namespace

std::string ModbusMessage::FunctionName(std::uint8_t function) {
    if (const ModbusFunction* described = FindModbusFunction(function)) {
        return described->name;
    }
    char text[24];
    std::snprintf(text, sizeof text, "Function 0x%02X", function);
    return text;
}

std::string ModbusMessage::ExceptionName(std::uint8_t code) {
    if (const char* name = ModbusExceptionName(code)) {
        return name;
    }
    char text[24];
    std::snprintf(text, sizeof text, "Exception 0x%02X", code);
    return text;
}

ModbusMessage ModbusMessage::Read(std::span<const std::uint8_t> bytes, FrameRole role) {
    ModbusMessage message;
    ReadFields(bytes, BodyOf(bytes), role, message);
    message.CheckCrc(bytes);
    return message;
}

void ModbusMessage::CheckCrc(std::span<const std::uint8_t> bytes) {
    // A shorter frame has no CRC to compare, so crcGood stays false and crcExpected 0.
    if (bytes.size() >= 4) {
        crcExpected = Crc16Modbus(bytes.data(), bytes.size() - 2);
        // The CRC is sent low byte first: an expected 0x0BC4 matches the bytes C4 0B.
        crcGood = bytes[bytes.size() - 2] == (crcExpected & 0xFF) &&
                  bytes[bytes.size() - 1] == (crcExpected >> 8);
    }
}

void ModbusMessage::Read(const Frame& frame, ModbusMessage& message) {
    ReadFields(frame.bytes, BodyOf(frame.bytes), frame.role, message);
    const std::size_t n = frame.bytes.size();
    // Calculates the CRC only for a frame marked failed or incomplete, or too short to carry one,
    // which saves a second pass over sound frames.
    if (frame.checkFailed || frame.incomplete || n < 4) {
        message.CheckCrc(frame.bytes);
        return;
    }
    // The framer found the CRC sound: the expected value is the one the frame carries.
    message.crcExpected = static_cast<std::uint16_t>(frame.bytes[n - 2] | frame.bytes[n - 1] << 8);
    message.crcGood = true;
}

void ModbusMessage::ReadBody(std::span<const std::uint8_t> body, FrameRole role,
                             ModbusMessage& message) {
    // There is no check to strip, so the same span serves as frame and body; crcGood and
    // crcExpected are not touched.
    ReadFields(body, body, role, message);
}

void ModbusMessage::ReadFields(std::span<const std::uint8_t> bytes,
                               std::span<const std::uint8_t> body, FrameRole role,
                               ModbusMessage& message) {
    // Role and function must be set before the table's reader runs, since readers choose their
    // layout by them. Readers append to `values` without clearing it, so a reused message would
    // keep old values.
    message.role = role;
    if (bytes.size() >= 1) {
        message.unit = bytes[0];
    }
    if (bytes.size() >= 2) {
        message.function = bytes[1] & 0x7F;
        message.exception = (bytes[1] & 0x80) != 0;
    }
    // An exception response carries a code where the function's data would be, so the reader must
    // not see it.
    if (message.exception) {
        if (bytes.size() >= 3) {
            message.exceptionCode = bytes[2];
        }
        return;
    }
    if (const ModbusFunction* described = FindModbusFunction(message.function)) {
        described->read(body, message);
    }
}

std::string ModbusMessage::Summary(std::span<const std::uint8_t> bytes) const {
    std::string text;
    AppendSummary(bytes, text);
    return text;
}

void ModbusMessage::AppendSummary(std::span<const std::uint8_t> bytes, std::string& out) const {
    AppendSummaryOfBody(BodyOf(bytes), out);
}

void ModbusMessage::AppendSummaryOfBody(std::span<const std::uint8_t> body,
                                        std::string& out) const {
    // Tested first because `function` has lost its exception bit and would otherwise find the
    // normal describer.
    if (exception) {
        out += "unit ";
        AppendNumber(out, unit);
        out += ": exception ";
        AppendNumber(out, exceptionCode);
        out += ' ';
        out += ExceptionName(exceptionCode);
        out += " (";
        out += FunctionName(function);
        out += ')';
    } else if (const ModbusFunction* described = FindModbusFunction(function)) {
        described->describe(*this, body, out);
    } else {
        out += FunctionName(function);
        out += " unit ";
        AppendNumber(out, unit);
    }
}

}  // namespace korvane
