#pragma once

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "Frame.h"
#include "ModbusMessage.h"

namespace korvane {

// What is wrong with a frame, as its row shows it; several at once.
namespace frameStatus {
inline constexpr std::uint32_t kCheckBad = 0x01;    // CRC or checksum does not hold
inline constexpr std::uint32_t kException = 0x02;   // a Modbus exception response
inline constexpr std::uint32_t kNoResponse = 0x04;  // a request nobody answered in time
inline constexpr std::uint32_t kUnexpected = 0x08;  // a response to no request
inline constexpr std::uint32_t kIncomplete = 0x10;  // bytes that make no whole frame
inline constexpr std::uint32_t kLineError = 0x20;   // a line error among its bytes
// A pause between its bytes longer than the protocol allows. Told, but not a fault: a USB
// adapter that delivers a frame in two batches makes the same times as a pause on the wire.
inline constexpr std::uint32_t kPauseInside = 0x40;
// Cut at kLongestFrame bytes; the frame goes on in the next one.
inline constexpr std::uint32_t kCut = 0x80;
// The statuses that tell of a fault.
inline constexpr std::uint32_t kFaults =
    kCheckBad | kException | kNoResponse | kUnexpected | kIncomplete | kLineError;
}  // namespace frameStatus

// A frame with what reading it found: its status, the Modbus message it carries (for that
// protocol) and, for a request answered and its response, the response time.
struct AnalysedFrame {
    Frame frame;
    std::uint32_t status = 0;
    std::optional<ModbusMessage> modbus;
    // From the request's last byte to the response's first byte.
    std::optional<std::int64_t> responseTicks;
};

// The response time a frame counts, where it counts one: a Modbus request that was answered (a
// time is counted with its request, so that frames shown without their requests tell no times of
// requests they do not count).
[[nodiscard]] inline std::optional<std::int64_t> CountedResponseTime(const AnalysedFrame& row) {
    if (!row.modbus || (row.status & frameStatus::kIncomplete) != 0 ||
        row.modbus->role != FrameRole::Request) {
        return std::nullopt;
    }
    return row.responseTicks;
}

// Moves every frame of `from` to the end of `to`, leaving `from` empty. Where `to` is empty the
// two change places: the frames change hands without a move each.
inline void HandOver(std::vector<AnalysedFrame>& from, std::vector<AnalysedFrame>& to) {
    if (to.empty()) {
        std::swap(to, from);
    } else {
        for (AnalysedFrame& frame : from) {
            to.push_back(std::move(frame));
        }
    }
    from.clear();
}

}  // namespace korvane
