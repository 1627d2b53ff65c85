#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// One box of a timeline lane: a frame (its row, counted from 0 in the order frames come) or a
// record without a protocol (its record number). It lasts as long as its bytes took on the line
// at the lane's line settings, so its end is not kept.
struct TimelineBox {
    std::int64_t start = 0;  // ticks of the capture's counter
    std::uint64_t item = 0;
    std::uint32_t byteCount = 0;
    std::uint32_t status = 0;  // frameStatus bits
    // The box it is joined to (a request and its response): its index + 1 on `partnerLane`; 0
    // for none.
    std::uint32_t partner = 0;
    std::uint8_t partnerLane = 0;
};

// Where a box is: its lane and its index there.
struct BoxRef {
    int lane = 0;
    std::size_t index = 0;
    friend bool operator==(const BoxRef&, const BoxRef&) = default;
};

}  // namespace korvane
