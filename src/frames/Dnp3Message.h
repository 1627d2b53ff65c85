#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "InlineVector.h"

namespace korvane {

// What a DNP3 link frame says, read from its bytes: `05 64`, the length (of control, addresses
// and user data), the control (direction, primary or secondary, link function), destination and
// source (little-endian), the header's CRC, then the user data in blocks of 16 bytes at most,
// each followed by its CRC (CRC-16/DNP, low byte first). The user data begin with the transport
// header and, in a first segment, the application header and object headers.
struct Dnp3Message {
    static constexpr std::size_t kHeader = 10;  // with its CRC
    static constexpr std::size_t kBlock = 16;
    // The longest frame: a length of 255 is 250 bytes of user data in 16 blocks.
    static constexpr std::size_t kLongest = kHeader + 250 + 2 * 16;

    bool whole = false;  // the header is there and its CRC holds
    std::uint8_t length = 0;
    std::uint8_t control = 0;
    std::uint16_t destination = 0;
    std::uint16_t source = 0;
    bool headerCrcGood = false;
    int blocks = 0;    // of user data the length announces
    int badBlock = 0;  // the first block whose CRC does not hold, from 1; 0 when none
    InlineVector<std::uint8_t, 64> userData;  // without the blocks' CRCs

    [[nodiscard]] bool FromMaster() const { return (control & 0x80) != 0; }
    [[nodiscard]] bool Primary() const { return (control & 0x40) != 0; }
    [[nodiscard]] std::uint8_t LinkFunction() const { return control & 0x0F; }

    // The whole frame's size that a header of `length` announces (CRCs included).
    [[nodiscard]] static std::size_t FrameSize(std::uint8_t length);
    // Whether the first 10 bytes are a header whose CRC holds.
    [[nodiscard]] static bool HeaderHolds(const std::uint8_t* bytes);
    // The first block of a whole frame (of the size its sound header tells) whose CRC does not
    // hold, from 1; 0 when every one holds.
    [[nodiscard]] static int BadBlock(std::span<const std::uint8_t> frame);
    // Reads a frame; what is missing or wrong shows in its fields.
    [[nodiscard]] static Dnp3Message Read(std::span<const std::uint8_t> bytes);

    // "Unconfirmed User Data from master 1024 to 1, transport FIR FIN seq 0: Read seq 1 g60v2
    // q06, g60v3 q06"; appended to `out`.
    void AppendSummary(std::string& out) const;
    // What is wrong with the frame's checks ("header CRC bad", "CRC bad in block 2 of 3",
    // "length 3 below 5"); empty when nothing is.
    [[nodiscard]] std::string Problem() const;

    // "Reset Link States", "Link Status"; "Function 7" for one the standard does not define.
    [[nodiscard]] static std::string LinkFunctionName(bool primary, std::uint8_t code);
    // "Read", "Unsolicited Response"; "Function 0x63" for one the standard does not define.
    [[nodiscard]] static std::string ApplicationFunctionName(std::uint8_t code);
};

}  // namespace korvane
