/*
 * Takes a frame apart by its described framing and words the result for display. Read undoes the
 * stuffing, then places the header from the front and the check and end bytes from the back; the
 * payload is what lies between. Payload, AppendSummary and Problems build on its result. The two
 * that write text need the framing that was given to Read, and the content must still be alive.
 */
#include "CustomFrameFields.h"

#include <algorithm>
#include <cstdio>

#include "Crc16Modbus.h"
#include "Frame.h"

namespace korvane {

namespace {

// Gathers the bytes from the most significant down: 34 12 gives 0x1234 when little endian and
// 0x3412 when big endian. The caller makes sure that at + size lies within `bytes`.
std::uint32_t ValueAt(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size,
                      bool bigEndian) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        const std::uint8_t byte = bytes[bigEndian ? at + i : at + size - 1 - i];
        value = value << 8 | byte;
    }
    return value;
}

void AppendHex(std::string& out, std::span<const std::uint8_t> bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) {
            out += ' ';
        }
        out += kDigits[bytes[i] >> 4];
        out += kDigits[bytes[i] & 0x0F];
    }
}

// `to` is the offset just past the tail. An empty tail matches anywhere.
bool EndsWith(std::span<const std::uint8_t> bytes, std::size_t to,
              const std::vector<std::uint8_t>& tail) {
    return to >= tail.size() &&
           std::equal(tail.begin(), tail.end(),
                      bytes.begin() + static_cast<std::ptrdiff_t>(to - tail.size()));
}

}  // namespace

CustomFrameFields CustomFrameFields::Read(const CustomFraming& framing,
                                          std::span<const std::uint8_t> bytes,
                                          std::vector<std::uint8_t>& scratch) {
    CustomFrameFields fields;
    fields.content = bytes;
    if (framing.stuffing != Stuffing::None) {
        const std::uint8_t delimiter = byteStuffing::Delimiter(framing.stuffing);
        std::size_t from = 0;
        // All opening delimiters are skipped, but just one closing delimiter is taken off; the
        // test to > from keeps a frame of delimiters alone from giving up the same byte twice.
        while (from < bytes.size() && bytes[from] == delimiter) {
            ++from;
        }
        std::size_t to = bytes.size();
        if (to > from && bytes[to - 1] == delimiter) {
            --to;
        }
        scratch.clear();
        if (const auto bad =
                byteStuffing::Unstuff(framing.stuffing, bytes.subspan(from, to - from), scratch)) {
            // The offset found counts from the first byte after the opening delimiters, so `from`
            // turns it into one in the frame's own bytes.
            fields.escapeBad = from + *bad;
        }
        // The view is taken after the unstuffing, since a vector that grows may move its bytes.
        fields.content = scratch;
    }
    const std::span<const std::uint8_t> content = fields.content;
    const std::size_t size = content.size();
    if (size == 0) {
        return fields;  // delimiters alone
    }
    fields.startHolds = size >= framing.start.size() &&
                        std::equal(framing.start.begin(), framing.start.end(), content.begin());
    std::size_t header = framing.start.size();
    if (framing.length) {
        const auto& length = *framing.length;
        const std::size_t fieldEnd = length.offset + static_cast<std::size_t>(length.size);
        // The header reaches to the end of the length field: two start bytes and a two-byte length
        // at offset 3 make a header of 5, and byte 2 belongs to it, not to the payload.
        header = std::max(header, fieldEnd);
        if (size >= fieldEnd) {
            fields.length = ValueAt(content, length.offset, static_cast<std::size_t>(length.size),
                                    length.bigEndian);
            // A length that tells no size compares unequal to any size, so it does not hold
            // either.
            fields.lengthHolds = framing.SizeTold(*fields.length, kLongestFrame) == size;
        } else {
            fields.lengthHolds = false;
        }
    }
    const std::size_t checkBytes = framing.CheckBytes();
    const std::size_t trailer = checkBytes + framing.end.size();
    fields.payloadFrom = std::min(header, size);
    // Kept from running backwards in a short frame: with 6 bytes, a header of 5 and a trailer of
    // 2, the payload is empty at offset 5 and the frame does not fit.
    fields.payloadTo = size >= fields.payloadFrom + trailer ? size - trailer : fields.payloadFrom;
    if (size < header + trailer) {
        fields.fits = false;
        return fields;
    }
    const bool last = framing.check && framing.check->at == CustomFraming::CheckAt::Last;
    // With 10 bytes, two end bytes and a two-byte check, a check that comes last sits at 8 with
    // the end bytes at 6; otherwise the check sits at 6 and the end bytes at 8.
    const std::size_t checkAt = last ? size - checkBytes : size - trailer;
    fields.endHolds = EndsWith(content, last ? checkAt : size, framing.end);
    // If the covered bytes would begin after the check, the subtraction below would wrap around,
    // so such a frame counts as having no check and CheckHolds stays true.
    if (framing.check && framing.check->from <= checkAt) {
        const auto& check = *framing.check;
        fields.hasCheck = true;
        fields.checkSent = ValueAt(content, checkAt, checkBytes, check.bigEndian);
        // Runs up to the check itself, so a check that comes last covers the end bytes too.
        const auto covered = content.subspan(check.from, checkAt - check.from);
        // CRC-16/MODBUS by its own function: its 16-bit tables take half the cache.
        fields.checkExpected = check.calculator.IsCrc16Modbus()
                                   ? Crc16Modbus(covered.data(), covered.size())
                                   : check.calculator.Compute(covered);
    }
    return fields;
}

// `out` is left as it was when the frame is refused. A frame with empty content has no payload to
// give, even if nothing else is wrong with it.
bool CustomFrameFields::Payload(const CustomFraming& framing, std::span<const std::uint8_t> bytes,
                                std::vector<std::uint8_t>& scratch,
                                std::vector<std::uint8_t>& out) {
    const CustomFrameFields fields = Read(framing, bytes, scratch);
    if (!fields.Whole() || fields.content.empty()) {
        return false;
    }
    out.assign(fields.content.begin() + static_cast<std::ptrdiff_t>(fields.payloadFrom),
               fields.content.begin() + static_cast<std::ptrdiff_t>(fields.payloadTo));
    return true;
}

// The reverse of ValueAt: byte i of the value, counted from the lowest, goes to place i, or to the
// mirrored place when big endian.
std::string CustomFrameFields::WireBytes(const CustomFraming& framing, std::uint32_t value) {
    const std::size_t size = framing.CheckBytes();
    std::vector<std::uint8_t> bytes(size);
    const bool big = framing.check && framing.check->bigEndian;
    for (std::size_t i = 0; i < size; ++i) {
        bytes[big ? size - 1 - i : i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    std::string text;
    AppendHex(text, bytes);
    return text;
}

void CustomFrameFields::AppendSummary(const CustomFraming& framing, std::string& out) const {
    // `out` may hold the row's cells before this one.
    bool first = true;
    auto part = [&](const char* name) {
        if (!first) {
            out += ", ";
        }
        first = false;
        out += name;
    };
    if (!framing.start.empty() && startHolds) {
        part("start ");
        AppendHex(out, content.first(framing.start.size()));
    }
    if (length) {
        part("length ");
        out += std::to_string(*length);
    }
    part("payload ");
    if (payloadTo > payloadFrom) {
        AppendHex(out, content.subspan(payloadFrom, payloadTo - payloadFrom));
    } else {
        out += "none";
    }
    if (hasCheck) {
        // A CRC described by its user has an empty name, so a plain word stands in. hasCheck is
        // set just for a framing with a check, which makes the access valid.
        part(framing.check->calculator.Parameters().name[0] != '\0'
                 ? framing.check->calculator.Parameters().name
                 : "check");
        out += ' ';
        out += WireBytes(framing, checkSent);
        out += CheckHolds() ? " good" : " bad";
    }
}

// A length that disagrees makes the frame not whole, so the check is not reported beside it.
std::string CustomFrameFields::Problems(const CustomFraming& framing) const {
    std::string text;
    auto add = [&](const std::string& part) { text += (text.empty() ? "" : ", ") + part; };
    if (escapeBad) {
        add(std::string(framing.stuffing == Stuffing::Cobs ? "code byte" : "escape") +
            " bad at offset " + std::to_string(*escapeBad));
    }
    // A frame cut short is told incomplete; its start, length and end are missing for that. A
    // stuffed frame is cut by its delimiters: its length field may disagree.
    if (framing.stuffing != Stuffing::None && framing.length && !lengthHolds && length) {
        add("length " + std::to_string(*length) + " is not the frame's");
    }
    // CheckHolds can be false only when hasCheck is set, so framing.check has a value here.
    if (Whole() && !CheckHolds()) {
        const char* name = framing.check->calculator.Parameters().name;
        add(std::string(name[0] != '\0' ? name : "check") + " bad (expected " +
            WireBytes(framing, checkExpected) + ")");
    }
    return text;
}

}  // namespace korvane
