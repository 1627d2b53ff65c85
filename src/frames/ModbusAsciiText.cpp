/*
 * Turns the hex text of a Modbus ASCII frame into bytes and derives from them the LRC result, the
 * parsed message, its summary and the matching RTU frame. Decode comes first in Read,
 * AppendSummary and RtuEquivalent, which return false when it does. What it fills is the body
 * followed by the LRC, so the others drop the last byte to get the body.
 */
#include "ModbusAsciiText.h"

#include <array>

#include "CheckCalculator.h"
#include "CheckCatalogue.h"
#include "Crc16Modbus.h"

namespace korvane {

namespace {

// Each character's value as a hex digit, -1 for one that is none.
constexpr std::array<std::int8_t, 256> MakeDigits() {
    std::array<std::int8_t, 256> digits{};
    for (int c = 0; c < 256; ++c) {
        digits[c] = c >= '0' && c <= '9'   ? static_cast<std::int8_t>(c - '0')
                    : c >= 'A' && c <= 'F' ? static_cast<std::int8_t>(c - 'A' + 10)
                    : c >= 'a' && c <= 'f' ? static_cast<std::int8_t>(c - 'a' + 10)
                                           : std::int8_t{-1};
    }
    return digits;
}

// Built at compile time, with an entry for every value of a byte, so the lookup needs no range
// check.
constexpr std::array<std::int8_t, 256> kDigits = MakeDigits();

int HexDigit(std::uint8_t c) {
    return kDigits[c];
}

const CheckCalculator& LrcCalculator() {
    // Made at the first call and shared by the later ones.
    static const CheckCalculator lrc(checkCatalogue::kLrc);
    return lrc;
}

}  // namespace

bool ModbusAsciiText::Decode(std::span<const std::uint8_t> ascii, Binary& out) {
    out.clear();
    const std::size_t n = ascii.size();
    // Nine characters are ':', three pairs of digits and CR LF. A successful decode therefore
    // gives at least three bytes, and callers can take size() - 1 without a test. Eleven
    // characters give (11 - 3) / 2 = 4 bytes.
    if (n < 9 || ascii[0] != ':' || ascii[n - 2] != '\r' || ascii[n - 1] != '\n' ||
        (n - 3) % 2 != 0) {
        return false;
    }
    // The room first, then each pair written in place: no check of room a byte.
    out.resize((n - 3) / 2);
    std::uint8_t* into = out.data();
    int bad = 0;
    for (std::size_t i = 1; i + 2 < n; i += 2) {
        const int high = HexDigit(ascii[i]);
        const int low = HexDigit(ascii[i + 1]);
        // The sign bit of a -1 survives each OR, so one test after the loop covers all the
        // characters; the bytes written by then are cleared.
        bad |= high | low;  // negative once a character is no digit
        *into++ = static_cast<std::uint8_t>(high << 4 | low);
    }
    if (bad < 0) {
        out.clear();
        return false;
    }
    return true;
}

std::uint8_t ModbusAsciiText::Lrc(std::span<const std::uint8_t> body) {
    return static_cast<std::uint8_t>(LrcCalculator().Compute(body));
}

bool ModbusAsciiText::LrcHolds(const Binary& binary) {
    // The test for empty comes first because size() - 1 would wrap around.
    return !binary.empty() &&
           Lrc(std::span(binary.data(), binary.size() - 1)) == binary[binary.size() - 1];
}

bool ModbusAsciiText::Read(const Frame& frame, ModbusMessage& message) {
    Binary binary;
    if (!Decode(frame.bytes, binary)) {
        // On failure only the role is set; the message's other fields stay as the caller passed
        // them.
        message.role = frame.role;
        return false;
    }
    const std::span body(binary.data(), binary.size() - 1);
    ModbusMessage::ReadBody(body, frame.role, message);
    if (!frame.checkFailed && !frame.incomplete) {
        // The framer found the LRC sound: the expected value is the one the frame carries.
        message.crcExpected = binary[binary.size() - 1];
        message.crcGood = true;
    } else {
        // Computed afresh here, so that the message can show the expected value beside the one
        // received.
        message.crcExpected = Lrc(body);
        message.crcGood = message.crcExpected == binary[binary.size() - 1];
    }
    return true;
}

bool ModbusAsciiText::AppendSummary(const ModbusMessage& message,
                                    std::span<const std::uint8_t> ascii, std::string& out) {
    Binary binary;
    if (!Decode(ascii, binary)) {
        return false;
    }
    message.AppendSummaryOfBody(std::span(binary.data(), binary.size() - 1), out);
    return true;
}

bool ModbusAsciiText::RtuEquivalent(std::span<const std::uint8_t> ascii,
                                    std::vector<std::uint8_t>& out) {
    out.clear();
    Binary binary;
    if (!Decode(ascii, binary)) {
        return false;
    }
    const bool holds = LrcHolds(binary);
    out.assign(binary.begin(), binary.end() - 1);
    std::uint16_t crc = Crc16Modbus(out.data(), out.size());
    if (!holds) {
        // The complement differs from the right CRC in every bit, so a frame with a bad LRC stays
        // bad in its RTU form.
        crc = static_cast<std::uint16_t>(~crc);  // a CRC that cannot hold
    }
    // RTU sends the low byte first: 0x0A84 goes out as 84 0A.
    out.push_back(static_cast<std::uint8_t>(crc & 0xFF));
    out.push_back(static_cast<std::uint8_t>(crc >> 8));
    return true;
}

}  // namespace korvane
