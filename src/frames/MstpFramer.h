#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "MstpMessage.h"
#include "StartSizeFramer.h"

namespace korvane {

// What BACnet MS/TP frames tell the start-and-size framer: they begin with the preamble `55 FF`,
// a header that tells a length too long for its type is a frame of its own, the data's CRC is
// checked, and bytes 0xFF between frames are their pad, a frame of its own that is sound. MS/TP's
// stations are peers: a frame tells no direction.
struct MstpLink {
    static constexpr std::uint8_t kFirst = 0x55;
    static constexpr std::uint8_t kSecond = 0xFF;
    static constexpr std::size_t kHeader = MstpMessage::kHeader;
    static constexpr std::size_t kLongest = MstpMessage::kLongest;

    [[nodiscard]] static bool HeaderHolds(const std::uint8_t* header) {
        return MstpMessage::HeaderHolds(header);
    }
    [[nodiscard]] static std::optional<std::size_t> SizeOf(const std::uint8_t* header) {
        const auto length = static_cast<std::uint16_t>(header[5] << 8 | header[6]);
        if (length > MstpMessage::LongestLength(header[2])) {
            return std::nullopt;
        }
        return MstpMessage::FrameSize(length);
    }
    [[nodiscard]] static bool Fails(std::span<const std::uint8_t> frame) {
        return !MstpMessage::DataHolds(frame);
    }
    static void Name(Frame& frame) {
        // The pad a station may send after a frame, 0xFF, is no damage.
        frame.incomplete = frame.incomplete && !MstpMessage::IsPad(frame.bytes);
    }
};

// BACnet MS/TP frames: content decides (see StartSizeFramer).
using MstpFramer = StartSizeFramer<MstpLink>;

}  // namespace korvane
