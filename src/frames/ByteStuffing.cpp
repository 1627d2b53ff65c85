/*
 * Recovers a frame's own bytes from what was sent between two delimiters. Unstuff picks the
 * decoder: SLIP and HDLC share one escape loop and differ in what may follow the escape, while
 * COBS goes from code byte to code byte. Output is appended, so what the vector already held stays
 * in front. On damage a decoder copies the rest of the input unchanged and stops.
 */
#include "ByteStuffing.h"

namespace korvane::byteStuffing {

namespace {

constexpr std::uint8_t kSlipEnd = 0xC0;
constexpr std::uint8_t kSlipEscape = 0xDB;
constexpr std::uint8_t kSlipEscapedEnd = 0xDC;
constexpr std::uint8_t kSlipEscapedEscape = 0xDD;
constexpr std::uint8_t kHdlcFlag = 0x7E;
constexpr std::uint8_t kHdlcEscape = 0x7D;

std::optional<std::size_t> Escaped(std::span<const std::uint8_t> stuffed, std::uint8_t escape,
                                   bool slip, std::vector<std::uint8_t>& out) {
    for (std::size_t at = 0; at < stuffed.size(); ++at) {
        const std::uint8_t byte = stuffed[at];
        if (byte != escape) {
            out.push_back(byte);
            continue;
        }
        if (at + 1 == stuffed.size()) {
            out.insert(out.end(), stuffed.begin() + static_cast<std::ptrdiff_t>(at), stuffed.end());
            return at;  // an escape with nothing after it
        }
        const std::uint8_t next = stuffed[at + 1];
        if (slip) {
            // The copy starts at the escape, but the offset returned is that of the byte after it:
            // 41 DB 05 42 comes out unchanged with the result 2.
            if (next != kSlipEscapedEnd && next != kSlipEscapedEscape) {
                out.insert(out.end(), stuffed.begin() + static_cast<std::ptrdiff_t>(at),
                           stuffed.end());
                return at + 1;
            }
            out.push_back(next == kSlipEscapedEnd ? kSlipEnd : kSlipEscape);
        } else {
            // 7D 5E gives 7E. Any byte may follow the escape here, so for HDLC only an escape at
            // the very end counts as damage.
            out.push_back(static_cast<std::uint8_t>(next ^ 0x20));
        }
        // Skips the byte after the escape, which is already decoded; read again, it would come out
        // a second time.
        ++at;
    }
    return std::nullopt;
}

std::optional<std::size_t> Cobs(std::span<const std::uint8_t> stuffed,
                                std::vector<std::uint8_t>& out) {
    std::size_t at = 0;
    while (at < stuffed.size()) {
        const std::size_t code = stuffed[at];
        // A code of 0 would also leave the position where it is and the loop would never end. A
        // code equal to the number of bytes left is sound: its block ends with the frame.
        if (code == 0 || at + code > stuffed.size()) {
            // A code byte of 0, or one that counts past the frame's end.
            out.insert(out.end(), stuffed.begin() + static_cast<std::ptrdiff_t>(at), stuffed.end());
            return at;
        }
        out.insert(out.end(), stuffed.begin() + static_cast<std::ptrdiff_t>(at + 1),
                   stuffed.begin() + static_cast<std::ptrdiff_t>(at + code));
        at += code;
        // The last block gets no 00, since the frame's end stands for it: 03 11 22 02 33 gives 11
        // 22 00 33.
        if (code != 0xFF && at < stuffed.size()) {
            out.push_back(0x00);
        }
    }
    return std::nullopt;
}

}  // namespace

std::uint8_t Delimiter(Stuffing stuffing) {
    switch (stuffing) {
        case Stuffing::Slip:
            return kSlipEnd;
        case Stuffing::Hdlc:
            return kHdlcFlag;
        case Stuffing::Cobs:
        case Stuffing::None:
            break;
    }
    return 0x00;
}

std::optional<std::size_t> Unstuff(Stuffing stuffing, std::span<const std::uint8_t> stuffed,
                                   std::vector<std::uint8_t>& out) {
    switch (stuffing) {
        case Stuffing::Slip:
            return Escaped(stuffed, kSlipEscape, true, out);
        case Stuffing::Hdlc:
            return Escaped(stuffed, kHdlcEscape, false, out);
        case Stuffing::Cobs:
            return Cobs(stuffed, out);
        case Stuffing::None:
            break;
    }
    out.insert(out.end(), stuffed.begin(), stuffed.end());
    return std::nullopt;
}

}  // namespace korvane::byteStuffing
