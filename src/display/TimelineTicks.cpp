/*
 * Keeps each kind's ticks sorted by raising a late one to the latest time, which lets the lookup
 * bisect the list instead of walking it.
 */
#include "TimelineTicks.h"

#include <algorithm>

namespace korvane {

void TimelineTicks::Add(TickKind kind, std::int64_t ticks, std::uint64_t record) {
    std::vector<TimelineTick>& list = ticks_[static_cast<std::size_t>(kind)];
    if (!list.empty()) {
        // After a tick at 50, one at 40 is kept at 50.
        ticks = std::max(ticks, list.back().ticks);
    }
    list.push_back({ticks, record});
}

std::size_t TimelineTicks::FirstAtOrAfter(TickKind kind, std::int64_t ticks) const {
    const std::vector<TimelineTick>& list = Of(kind);
    const auto found = std::partition_point(
        list.begin(), list.end(), [ticks](const TimelineTick& tick) { return tick.ticks < ticks; });
    return static_cast<std::size_t>(found - list.begin());
}

}  // namespace korvane
