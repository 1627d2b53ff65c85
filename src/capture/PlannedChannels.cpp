/*
 * Gathers the enabled channels' ports and lines from one configuration copy for PlanChannels,
 * passing the first channel's line along even when that channel is disabled.
 */
#include "PlannedChannels.h"

#include <vector>

#include "ApplicationCore.h"

namespace korvane {

std::array<PlannedPort, 2> PlannedChannels(const ApplicationCore& core) {
    const Configuration current = core.CurrentConfiguration();
    std::vector<PlannedPort> opened;
    for (const ChannelConfig& config : current.channels) {
        if (config.enabled) {
            opened.push_back({config.portNumber, config.line});
        }
    }
    return PlanChannels(opened, current.channels[0].line);
}

}  // namespace korvane
