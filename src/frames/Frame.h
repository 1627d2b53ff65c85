#pragma once

#include <cstddef>
#include <cstdint>

#include "InlineVector.h"

namespace korvane {

// A frame's bytes: a Modbus RTU frame of a few registers, a Modbus ASCII one and a DNP3 link frame
// of one data block (33 bytes) fit without an allocation.
using FrameBytes = InlineVector<std::uint8_t, 40>;

// The most bytes a frame holds, with room for the 12 bytes an exported packet adds before them.
inline constexpr std::size_t kLongestFrame = 65536;

// Which way a frame went, where the protocol knows: from the master (a request) or to it (a
// response).

enum class FrameRole : std::uint8_t { Unknown, Request, Response };

// One frame of one port's byte stream, as a protocol's rules cut it: its bytes, the records they
// came from, when its first and last byte arrived and the silence before it (ticks of the
// capture's counter), and whether the framing found it sound.
struct Frame {
    // Made without clearing the room its bytes go into: a frame made in a vector is
    // value-initialised, which would clear all of it (a slow string store) before its bytes
    // are copied in.
    Frame() {}  // NOLINT(modernize-use-equals-default): `= default` would clear that room

    std::int32_t port = 0;
    int channel = 0;  // 0 for Channel 1, 1 for Channel 2
    // Record numbers of the first and last record that gave it bytes (in the order the capture
    // holds them), and where in the first one it begins.
    std::uint64_t firstRecord = 0;
    std::uint64_t lastRecord = 0;
    std::uint32_t firstOffset = 0;
    // Line errors of the records it came from.
    std::uint32_t lineErrors = 0;
    FrameBytes bytes;
    std::int64_t firstTicks = 0;
    std::int64_t lastTicks = 0;
    // Silence on the port before the first byte; negative for the port's first frame.
    std::int64_t silenceTicks = -1;
    // The longest pause between two of its bytes; the Modbus RTU framer keeps it only where it
    // is longer than the protocol allows (0 otherwise).
    std::int64_t pauseTicks = 0;
    // The framing's own finding: a check value that does not hold, or bytes that make no whole
    // frame.
    bool checkFailed = false;
    bool incomplete = false;
    // Cut at kLongestFrame bytes, its bytes going on in the next frame (a line that never ends):
    // a packet of Wireshark's holds 256 KiB at most.
    bool cut = false;
    FrameRole role = FrameRole::Unknown;
    // Bytes of a link frame's address, where a setting of the protocol decides it (0 where the
    // protocol has none).
    std::uint8_t addressSize = 0;
};

}  // namespace korvane
