#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// What a BACnet MS/TP frame says, read from its bytes: the preamble `55 FF`, the frame type, the
// destination and source addresses, the data's length (big-endian), the header's CRC-8, then,
// where the length is not 0, the data and their CRC-16 (low byte first). The extended data
// frames (types 32 and 33) carry their data and its CRC-32K COBS-encoded, each byte XORed with
// 0x55, the length counting two bytes fewer than the encoded ones.
struct MstpMessage {
    static constexpr std::size_t kHeader = 8;  // with its CRC
    // The longest data a frame's length may tell: 501 bytes, 1506 encoded in an extended frame.
    static constexpr std::size_t kLongestData = 501;
    static constexpr std::size_t kLongestEncoded = 1506;
    static constexpr std::size_t kLongest = kHeader + kLongestEncoded + 2;

    bool whole = false;   // the header is there and its CRC holds
    std::size_t pad = 0;  // bytes of a pad (0xFF only) between frames
    std::uint8_t type = 0;
    std::uint8_t destination = 0;
    std::uint8_t source = 0;
    std::uint16_t length = 0;
    bool headerCrcGood = false;
    std::uint8_t headerCrcExpected = 0;
    // The length is above what the frame's type allows.
    bool tooLong = false;
    // The data and their CRC are there (by the length) and the CRC holds.
    bool dataCrcGood = false;
    std::uint32_t dataCrcExpected = 0;  // CRC-16, or an extended frame's CRC-32K
    // An extended frame's COBS encoding is damaged.
    bool encodingBad = false;
    // Bytes of data: the length, or an extended frame's decoded data.
    std::size_t dataBytes = 0;

    [[nodiscard]] static bool Extended(std::uint8_t type) { return type == 32 || type == 33; }
    // The whole frame's size a header of `length` announces.
    [[nodiscard]] static std::size_t FrameSize(std::uint16_t length) {
        return length == 0 ? kHeader : kHeader + length + 2;
    }
    // The most a header of `type` may tell as its length.
    [[nodiscard]] static std::size_t LongestLength(std::uint8_t type) {
        return Extended(type) ? kLongestEncoded : kLongestData;
    }
    // Whether the first 8 bytes are a header whose CRC holds.
    [[nodiscard]] static bool HeaderHolds(const std::uint8_t* bytes);
    // Whether the data and CRC of a whole frame (of the size its sound header tells) hold.
    [[nodiscard]] static bool DataHolds(std::span<const std::uint8_t> frame);
    // Whether the bytes are 0xFF only: the pad a station may send after a frame.
    [[nodiscard]] static bool IsPad(std::span<const std::uint8_t> bytes);
    // Reads a frame; what is missing or wrong shows in its fields.
    [[nodiscard]] static MstpMessage Read(std::span<const std::uint8_t> bytes);

    // "Token from 1 to 2", "BACnet Data Expecting Reply from 3 to 5, 12 bytes", "pad, 1 byte";
    // appended.
    void AppendSummary(std::string& out) const;
    // What is wrong with the frame's checks ("header CRC bad (expected 73)", "data CRC bad
    // (expected 5A 1C)"); empty when nothing is.
    [[nodiscard]] std::string Problem() const;

    // "Token", "Poll For Master"; "Proprietary Frame 0x80" or "Frame Type 9" for the others.
    [[nodiscard]] static std::string TypeName(std::uint8_t type);
};

}  // namespace korvane
