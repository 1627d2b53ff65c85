#include "FrameCells.h"

#include <charconv>
#include <cstdio>
#include <span>

#include "NmeaFramer.h"
#include "PrintableText.h"

namespace korvane::frameCells {

namespace {

std::string NmeaSummary(std::span<const std::uint8_t> bytes) {
    if (bytes.size() < 6 || (bytes[0] != '$' && bytes[0] != '!')) {
        return PrintableText(bytes);
    }
    std::size_t fields = 0;
    std::size_t end = bytes.size();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '*' || bytes[i] == '\r' || bytes[i] == '\n') {
            end = i;
            break;
        }
        fields += bytes[i] == ',' ? 1 : 0;
    }
    // The address is copied from the line: escaped like every other text a device sends.
    std::string text = bytes[1] == 'P' ? "proprietary " + PrintableText(bytes.subspan(2, 4))
                                       : "talker " + PrintableText(bytes.subspan(1, 2)) +
                                             ", sentence " + PrintableText(bytes.subspan(3, 3));
    text += ", " + std::to_string(fields) + " fields: ";
    const std::size_t comma = std::min(end, static_cast<std::size_t>(7));
    text += PrintableText(bytes.subspan(comma, end - comma));
    return text;
}

// What a whole sentence does outside the standard's form: longer than its 82 characters, text
// between the checksum and the line end, a line ended by CR alone.
template <typename Add>
void NmeaNotes(std::span<const std::uint8_t> bytes, Add add) {
    if (bytes.empty() || (bytes[0] != '$' && bytes[0] != '!')) {
        return;
    }
    if (bytes.size() > 82) {
        add("over 82 characters");
    }
    std::size_t end = bytes.size();
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n')) {
        --end;
    }
    for (std::size_t i = 1; i < end; ++i) {
        if (bytes[i] == '*') {
            if (i + 3 < end) {
                add("text after the checksum");
            }
            break;
        }
    }
    if (bytes.back() == '\r') {
        add("ended by CR only");
    }
}

// A number with `digits` decimals, as "%.*f" writes it, without the cost of a format string.
std::string Fixed(double value, int digits) {
    char text[512];  // room for the largest double in fixed notation
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    (void)error;
    return std::string(text, end);
}

}  // namespace

std::string Time(std::int64_t ticks, std::int64_t origin, std::int64_t frequency) {
    if (frequency <= 0) {
        return {};
    }
    std::int64_t elapsed = 0;
    if (__builtin_sub_overflow(ticks, origin, &elapsed)) {
        return {};
    }
    return Fixed(static_cast<double>(elapsed) / static_cast<double>(frequency), 9);
}

std::string Milliseconds(std::int64_t ticks, std::int64_t frequency) {
    if (ticks < 0 || frequency <= 0) {
        return {};
    }
    return Fixed(static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency), 3);
}

std::string Bytes(const AnalysedFrame& row) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(row.frame.bytes.size() * 3);
    for (const std::uint8_t byte : row.frame.bytes) {
        if (!text.empty()) {
            text += ' ';
        }
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0F];
    }
    return text;
}

std::string Summary(const AnalysedFrame& row, FrameOptions::Protocol protocol) {
    switch (protocol) {
        case FrameOptions::Protocol::ModbusRtu:
            return row.modbus && (row.status & frameStatus::kIncomplete) == 0
                       ? row.modbus->Summary(row.frame.bytes)
                       : std::to_string(row.frame.bytes.size()) + " bytes";
        case FrameOptions::Protocol::Nmea:
            return NmeaSummary(row.frame.bytes);
        case FrameOptions::Protocol::Lines:
            return PrintableText(row.frame.bytes);
        case FrameOptions::Protocol::Silence:
            break;
    }
    return std::to_string(row.frame.bytes.size()) + " bytes";
}

std::string Status(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                   std::int64_t frequency) {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if ((row.status & frameStatus::kCheckBad) != 0) {
        if (protocol == FrameOptions::Protocol::ModbusRtu && row.modbus) {
            char crc[48];
            std::snprintf(crc, sizeof crc, "CRC bad (expected %02X %02X)",
                          row.modbus->crcExpected & 0xFF, row.modbus->crcExpected >> 8);
            add(crc);
        } else {
            add("checksum bad");
        }
    }
    if ((row.status & frameStatus::kException) != 0) {
        add("exception");
    }
    if ((row.status & frameStatus::kNoResponse) != 0) {
        add("no response");
    }
    if ((row.status & frameStatus::kUnexpected) != 0) {
        add("unexpected");
    }
    if ((row.status & frameStatus::kIncomplete) != 0) {
        add("incomplete");
    }
    if ((row.status & frameStatus::kLineError) != 0) {
        add("line error");
    }
    if ((row.status & frameStatus::kCut) != 0) {
        add("cut at " + std::to_string(kLongestFrame) + " bytes");
    }
    if (protocol == FrameOptions::Protocol::Nmea && (row.status & frameStatus::kIncomplete) == 0) {
        NmeaNotes(row.frame.bytes, add);
    }
    if ((row.status & frameStatus::kPauseInside) != 0 && frequency > 0) {
        add("gap " +
            Fixed(
                static_cast<double>(row.frame.pauseTicks) * 1000.0 / static_cast<double>(frequency),
                1) +
            " ms inside");
    }
    return text;
}

std::string Cell(const AnalysedFrame& row, int column, FrameOptions::Protocol protocol,
                 std::int64_t origin, std::int64_t frequency) {
    switch (column) {
        case 0:
            return std::to_string(row.frame.port);
        case 1:
            return Time(row.frame.firstTicks, origin, frequency);
        case 2:
            return Milliseconds(row.frame.silenceTicks, frequency);
        case 3:
            return std::to_string(row.frame.bytes.size());
        case 4:
            return Bytes(row);
        case 5:
            return Summary(row, protocol);
        case 6:
            return Status(row, protocol, frequency);
        case 7:
            return row.responseTicks ? Milliseconds(*row.responseTicks, frequency) : std::string();
        default:
            return {};
    }
}

std::string Row(const AnalysedFrame& row, FrameOptions::Protocol protocol, std::int64_t origin,
                std::int64_t frequency) {
    std::string text;
    for (int column = 0; column < kColumnCount; ++column) {
        if (column != 0) {
            text += '\t';
        }
        text += Cell(row, column, protocol, origin, frequency);
    }
    return text;
}

}  // namespace korvane::frameCells
