/*
 * Reduces a capture's ports to two channel slots, working on its own copy of the list.
 */
#include "ChannelPlan.h"

#include <algorithm>

namespace korvane {

std::array<PlannedPort, 2> PlanChannels(std::vector<PlannedPort> ports,
                                        const LineSettings& spareLine) {
    std::erase_if(ports, [](const PlannedPort& port) { return port.number == 0; });
    std::sort(ports.begin(), ports.end(),
              [](const PlannedPort& a, const PlannedPort& b) { return a.number < b.number; });
    // unique joins only neighbours, so the sort must come first: ports 7, 0, 3, 7 end as 3, 7.
    ports.erase(std::unique(ports.begin(), ports.end(),
                            [](const PlannedPort& a, const PlannedPort& b) {
                                return a.number == b.number;
                            }),
                ports.end());
    // A slot that no port fills keeps number 0 and the spare line settings.
    std::array<PlannedPort, 2> plan{};
    plan[0].line = spareLine;
    plan[1].line = spareLine;
    for (std::size_t channel = 0; channel < 2 && channel < ports.size(); ++channel) {
        plan[channel] = ports[channel];
    }
    return plan;
}

}  // namespace korvane
