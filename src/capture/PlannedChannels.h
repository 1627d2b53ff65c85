#pragma once

#include <array>

#include "ChannelPlan.h"

namespace korvane {

class ApplicationCore;

// The two channels of a live capture as frames are cut on them: the lower COM number of the
// enabled channels is Channel 1.
[[nodiscard]] std::array<PlannedPort, 2> PlannedChannels(const ApplicationCore& core);

}  // namespace korvane
