#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "AnalysedFrame.h"
#include "FrameOptions.h"

namespace korvane {

// Which frames the frames view shows: by port, by Modbus unit and function, by status and by
// text in the frame's cells (its bytes, summary and status; case ignored). A frame is shown
// when it passes every part that is set. Hiding a frame changes nothing in the capture.
struct FrameFilter {
    // The status a shown frame has: any, none (a sound frame), or any of a set of frameStatus
    // bits.
    static constexpr std::uint32_t kAnyFault = frameStatus::kFaults;

    std::optional<std::int32_t> port;      // only frames of this COM port
    std::optional<std::uint8_t> unit;      // only Modbus frames of this unit
    std::optional<std::uint8_t> function;  // only Modbus frames of this function (exceptions too)
    std::optional<std::uint32_t> status;   // 0: only sound frames; else any of these bits
    std::string text;                      // only frames whose cells hold it

    [[nodiscard]] bool IsActive() const {
        return port.has_value() || unit.has_value() || function.has_value() || status.has_value() ||
               !text.empty();
    }
    // `frequency` is the capture's counter's, for the times the status cell shows; `custom` the
    // custom protocol's framing, whose fields the summary and status cells show.
    [[nodiscard]] bool Passes(const AnalysedFrame& row, FrameOptions::Protocol protocol,
                              std::int64_t frequency, const CustomFraming* custom = nullptr) const;
};

}  // namespace korvane
