#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "LineSettings.h"

namespace korvane {

// One port of a capture, with the line settings its bytes were sent at.
struct PlannedPort {
    std::int32_t number = 0;  // 0: none
    LineSettings line;
};

// Which of a capture's ports are its two channels: one rule for the frames view, `kovtool frames`,
// `stats` and `export`, the window's Export and the live streams, so that each names a capture's
// channels alike. Channel 1 is the lower COM number of the two, Channel 2 the higher; a port that
// speaks only later takes a channel still free (FrameSplitter); the ports of a third port on are on
// neither channel (their records are kept as records and said).
//
// `ports`: the ports the capture had, each with its line settings: the channels a live capture
// opens, or for a capture read back the first two ports its records name, whatever a record tells
// (bytes, line errors alone, modem changes, a lost port), however late in the capture they come.
// `spareLine`: the line settings a channel that no known port takes is read with, should a port
// speak on it later.
[[nodiscard]] std::array<PlannedPort, 2> PlanChannels(std::vector<PlannedPort> ports,
                                                      const LineSettings& spareLine);

}  // namespace korvane
