#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "Dnp3Message.h"
#include "StartSizeFramer.h"

namespace korvane {

// What DNP3 link frames tell the start-and-size framer: they begin with `05 64`, their header's
// length below 5 is no frame's, their blocks' CRCs are checked, and which way a frame went is its
// control's direction bit.
struct Dnp3Link {
    static constexpr std::uint8_t kFirst = 0x05;
    static constexpr std::uint8_t kSecond = 0x64;
    static constexpr std::size_t kHeader = Dnp3Message::kHeader;
    static constexpr std::size_t kLongest = Dnp3Message::kLongest;

    [[nodiscard]] static bool HeaderHolds(const std::uint8_t* header) {
        return Dnp3Message::HeaderHolds(header);
    }
    [[nodiscard]] static std::optional<std::size_t> SizeOf(const std::uint8_t* header) {
        if (header[2] < 5) {
            return std::nullopt;
        }
        return Dnp3Message::FrameSize(header[2]);
    }
    [[nodiscard]] static bool Fails(std::span<const std::uint8_t> frame) {
        return Dnp3Message::BadBlock(frame) != 0;
    }
    static void Name(Frame& frame) {
        if (frame.bytes.size() >= 4 && frame.bytes[0] == kFirst && frame.bytes[1] == kSecond) {
            frame.role = (frame.bytes[3] & 0x80) != 0 ? FrameRole::Request : FrameRole::Response;
        }
    }
};

// DNP3 link frames: content decides (see StartSizeFramer).
using Dnp3Framer = StartSizeFramer<Dnp3Link>;

}  // namespace korvane
