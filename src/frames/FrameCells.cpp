/*
 * Turns an analysed frame into the cells of a table row, chosen by column number. The append
 * functions write onto the end of the caller's string, so a whole row grows in one string, and
 * thin public wrappers return single cells. Apart from the Modbus message that a row carries,
 * summary and status read the frame's bytes anew under the protocol passed in, which therefore has
 * to be the one the frame was cut with. A cell with nothing to say stays empty.
 */
#include "FrameCells.h"

#include <charconv>
#include <cstdio>
#include <span>

#include "CustomFrameFields.h"
#include "Dnp3Message.h"
#include "Ft12Message.h"
#include "ModbusAsciiText.h"
#include "ModbusFunctions.h"
#include "MstpMessage.h"
#include "NmeaFramer.h"
#include "PrintableText.h"

namespace korvane::frameCells {

namespace {

// The FT 1.2 frame of a row of IEC 60870-5-101 or -103.
Ft12Message Ft12Of(const AnalysedFrame& row, FrameOptions::Protocol protocol) {
    // Any protocol other than -103 is read as -101, so callers check for these two first. The
    // address size comes with the frame because a setting decides it, not the bytes.
    return Ft12Message::Read(row.frame.bytes,
                             protocol == FrameOptions::Protocol::Iec103
                                 ? Ft12Message::Standard::Iec103
                                 : Ft12Message::Standard::Iec101,
                             row.frame.addressSize);
}

// `$GPGGA,1,2*` and its checksum give "talker GP, sentence GGA, 2 fields: 1,2": the count is that
// of the commas before the `*` or line end, so empty fields count too.
std::string NmeaSummary(std::span<const std::uint8_t> bytes) {
    // Six bytes are the start character and a five-character address; the fixed subspans below
    // reach index 5 and need them all. Anything else is shown as plain text.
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
    // Index 7 follows a five-character address and its comma. A sentence without fields ends
    // sooner, and the smaller value keeps `end - comma` from wrapping below zero.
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
    // The line end is taken off first, so that it does not pass for text after the checksum.
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n')) {
        --end;
    }
    for (std::size_t i = 1; i < end; ++i) {
        if (bytes[i] == '*') {
            // The `*` and its two digits take indices i to i + 2. With the `*` at 10, an `end` of
            // 13 is in form and 14 means one byte too many.
            if (i + 3 < end) {
                add("text after the checksum");
            }
            break;
        }
    }
    // In a line ended by CR LF the last byte is LF, so a CR here had no LF after it.
    if (bytes.back() == '\r') {
        add("ended by CR only");
    }
}

// A number with `digits` decimals, as "%.*f" writes it, without the cost of a format string.
void AppendFixed(std::string& out, double value, int digits) {
    // Callers ask for 9 decimals at most, so the longest text is a sign, 309 digits, the point and
    // 9 decimals, 320 characters; the conversion cannot run out of room. It writes no terminating
    // zero, hence the append up to `end`.
    char text[512];  // room for the largest double in fixed notation
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    (void)error;
    out.append(text, end);
}

std::string Fixed(double value, int digits) {
    std::string text;
    AppendFixed(text, value, digits);
    return text;
}

void AppendTime(std::string& out, std::int64_t ticks, std::int64_t origin, std::int64_t frequency) {
    std::int64_t elapsed = 0;
    // Two 64-bit stamps can lie too far apart for their difference to fit; the cell then stays
    // empty, as it does without a frequency. At 10,000,000 ticks a second, 12,345,678 elapsed
    // ticks give "1.234567800".
    if (frequency > 0 && !__builtin_sub_overflow(ticks, origin, &elapsed)) {
        AppendFixed(out, static_cast<double>(elapsed) / static_cast<double>(frequency), 9);
    }
}

void AppendMilliseconds(std::string& out, std::int64_t ticks, std::int64_t frequency) {
    // Negative ticks mean that there is no value, as for the silence before a port's first frame,
    // while 0 is written as "0.000". Multiplying as a double avoids a 64-bit overflow: 35,000
    // ticks at 10,000,000 a second give "3.500".
    if (ticks >= 0 && frequency > 0) {
        AppendFixed(out, static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency), 3);
    }
}

void AppendBytes(std::string& out, const AnalysedFrame& row) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    bool first = true;
    for (const std::uint8_t byte : row.frame.bytes) {
        // The space goes before each byte but the first, so the text has none at its end: 05 64.
        if (!first) {
            out += ' ';
        }
        first = false;
        const char pair[] = {kDigits[byte >> 4], kDigits[byte & 0x0F]};
        out.append(pair, 2);
    }
}

void AppendSummary(std::string& out, const AnalysedFrame& row, FrameOptions::Protocol protocol,
                   const CustomFraming* custom) {
    // A case that can describe the frame writes its text and returns; one that breaks leads to the
    // byte count at the end, such as "7 bytes". NMEA sentences and plain lines are readable as
    // they stand, so they are shown even when incomplete.
    switch (protocol) {
        case FrameOptions::Protocol::ModbusRtu:
            if (row.modbus && (row.status & frameStatus::kIncomplete) == 0) {
                row.modbus->AppendSummary(row.frame.bytes, out);
                return;
            }
            break;
        case FrameOptions::Protocol::Nmea:
            out += NmeaSummary(row.frame.bytes);
            return;
        case FrameOptions::Protocol::Lines:
            AppendPrintable(row.frame.bytes, out);
            return;
        case FrameOptions::Protocol::ModbusAscii:
            if (row.modbus && (row.status & frameStatus::kIncomplete) == 0 &&
                ModbusAsciiText::AppendSummary(*row.modbus, row.frame.bytes, out)) {
                return;
            }
            break;
        case FrameOptions::Protocol::Dnp3:
            if ((row.status & frameStatus::kIncomplete) == 0) {
                Dnp3Message::Read(row.frame.bytes).AppendSummary(out);
                return;
            }
            break;
        case FrameOptions::Protocol::Iec101:
        case FrameOptions::Protocol::Iec103:
            if ((row.status & frameStatus::kIncomplete) == 0) {
                const Ft12Message message = Ft12Of(row, protocol);
                // The reading can find no kind of frame even where the incomplete flag is not set;
                // the size is shown then.
                if (message.kind != Ft12Message::Kind::None) {
                    message.AppendSummary(out);
                    return;
                }
            }
            break;
        case FrameOptions::Protocol::Mstp:
            if ((row.status & frameStatus::kIncomplete) == 0) {
                MstpMessage::Read(row.frame.bytes).AppendSummary(out);
                return;
            }
            break;
        case FrameOptions::Protocol::Custom:
            // A cut frame's bytes go on in the next frame, so the described fields are not read
            // from it.
            if (custom != nullptr && (row.status & frameStatus::kIncomplete) == 0 &&
                !row.frame.cut) {
                std::vector<std::uint8_t> scratch;
                CustomFrameFields::Read(*custom, row.frame.bytes, scratch)
                    .AppendSummary(*custom, out);
                return;
            }
            break;
        case FrameOptions::Protocol::Silence:
            break;
    }
    AppendNumber(out, static_cast<std::uint32_t>(row.frame.bytes.size()));
    out += " bytes";
}

void AppendCell(std::string& out, const AnalysedFrame& row, int column,
                FrameOptions::Protocol protocol, std::int64_t origin, std::int64_t frequency,
                const CustomFraming* custom) {
    // These numbers are the order of the columns in a row, so moving one changes every row
    // written. An unknown column adds nothing.
    switch (column) {
        case 0: {
            // The longest 32-bit number, -2147483648, has 11 characters, so the conversion always
            // fits.
            char text[12];
            const auto [end, error] = std::to_chars(text, text + sizeof text, row.frame.port);
            (void)error;
            out.append(text, end);
            return;
        }
        case 1:
            AppendTime(out, row.frame.firstTicks, origin, frequency);
            return;
        case 2:
            AppendMilliseconds(out, row.frame.silenceTicks, frequency);
            return;
        case 3:
            AppendNumber(out, static_cast<std::uint32_t>(row.frame.bytes.size()));
            return;
        case 4:
            AppendBytes(out, row);
            return;
        case 5:
            AppendSummary(out, row, protocol, custom);
            return;
        case 6:
            // A sound frame says nothing, but for a sentence outside the standard's form.
            if (row.status != 0 || protocol == FrameOptions::Protocol::Nmea) {
                out += Status(row, protocol, frequency, custom);
            }
            return;
        case 7:
            // A missing response time leaves the cell empty, unlike a time of 0, which is written.
            if (row.responseTicks) {
                AppendMilliseconds(out, *row.responseTicks, frequency);
            }
            return;
        default:
            return;
    }
}

}  // namespace

std::string Time(std::int64_t ticks, std::int64_t origin, std::int64_t frequency) {
    std::string text;
    AppendTime(text, ticks, origin, frequency);
    return text;
}

std::string Milliseconds(std::int64_t ticks, std::int64_t frequency) {
    std::string text;
    AppendMilliseconds(text, ticks, frequency);
    return text;
}

std::string Bytes(const AnalysedFrame& row) {
    std::string text;
    AppendBytes(text, row);
    return text;
}

std::string Summary(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                    const CustomFraming* custom) {
    std::string text;
    AppendSummary(text, row, protocol, custom);
    return text;
}

std::string Status(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                   std::int64_t frequency, const CustomFraming* custom) {
    std::string text;
    // Findings are joined in the fixed order of the checks below, as in "exception, line error"; a
    // separator goes in only once there is text before it.
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    // A described frame's findings name the field that does not hold.
    const bool described =
        protocol == FrameOptions::Protocol::Custom && custom != nullptr &&
        (row.status & (frameStatus::kCheckBad | frameStatus::kIncomplete)) != 0 && !row.frame.cut;
    if (described) {
        std::vector<std::uint8_t> scratch;
        const std::string problems =
            CustomFrameFields::Read(*custom, row.frame.bytes, scratch).Problems(*custom);
        if (!problems.empty()) {
            add(problems);
        }
    }
    // A described frame was already asked for its problems above, so the general wording is kept
    // for the others.
    if ((row.status & frameStatus::kCheckBad) != 0 && !described) {
        if (protocol == FrameOptions::Protocol::ModbusRtu && row.modbus) {
            char crc[48];
            // The low byte comes first, the order in which Modbus RTU sends its CRC: 0x3412 is
            // shown as "12 34".
            std::snprintf(crc, sizeof crc, "CRC bad (expected %02X %02X)",
                          row.modbus->crcExpected & 0xFF, row.modbus->crcExpected >> 8);
            add(crc);
        } else if (protocol == FrameOptions::Protocol::ModbusAscii && row.modbus) {
            char lrc[32];
            std::snprintf(lrc, sizeof lrc, "LRC bad (expected %02X)", row.modbus->crcExpected);
            add(lrc);
        } else if (protocol == FrameOptions::Protocol::Dnp3) {
            add(Dnp3Message::Read(row.frame.bytes).Problem());
        } else if (protocol == FrameOptions::Protocol::Mstp) {
            add(MstpMessage::Read(row.frame.bytes).Problem());
        } else if (const std::string problem = protocol == FrameOptions::Protocol::Iec101 ||
                                                       protocol == FrameOptions::Protocol::Iec103
                                                   ? Ft12Of(row, protocol).Problem()
                                                   : std::string();
                   !problem.empty()) {
            add(problem);
        } else {
            // Reached by protocols without a check text of their own here, by a Modbus row that
            // carries no message and by an IEC frame whose reading names no problem.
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
    // The notes do not depend on a status flag, so a frame with status 0 can still get text here.
    // They judge the line end, which an incomplete sentence may lack.
    if (protocol == FrameOptions::Protocol::Nmea && (row.status & frameStatus::kIncomplete) == 0) {
        NmeaNotes(row.frame.bytes, add);
    }
    // The frequency check guards the division. A pause of 25,000 ticks at 10,000,000 a second
    // gives "gap 2.5 ms inside".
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
                 std::int64_t origin, std::int64_t frequency, const CustomFraming* custom) {
    std::string text;
    AppendCell(text, row, column, protocol, origin, frequency, custom);
    return text;
}

void AppendRow(std::string& out, const AnalysedFrame& row, FrameOptions::Protocol protocol,
               std::int64_t origin, std::int64_t frequency, const CustomFraming* custom) {
    // Empty cells keep their tabs, so each value stays in its column. No line end is added; that
    // is left to the caller.
    for (int column = 0; column < kColumnCount; ++column) {
        if (column != 0) {
            out += '\t';
        }
        AppendCell(out, row, column, protocol, origin, frequency, custom);
    }
}

std::string Row(const AnalysedFrame& row, FrameOptions::Protocol protocol, std::int64_t origin,
                std::int64_t frequency, const CustomFraming* custom) {
    std::string text;
    AppendRow(text, row, protocol, origin, frequency, custom);
    return text;
}

}  // namespace korvane::frameCells
