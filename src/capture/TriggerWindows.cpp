#include "TriggerWindows.h"

#include <algorithm>

namespace korvane {

TriggerWindows::TriggerWindows(std::int64_t preTicks, std::int64_t postTicks)
    : pre_(preTicks), post_(postTicks) {}

void TriggerWindows::Add(std::int64_t ticks) {
    std::int64_t first = ticks - pre_;
    std::int64_t last = ticks + post_;
    // Joins every window that overlaps or touches [first, last].
    auto it = windows_.upper_bound(first);
    if (it != windows_.begin() && std::prev(it)->second >= first) {
        --it;
    }
    while (it != windows_.end() && it->first <= last) {
        first = std::min(first, it->first);
        last = std::max(last, it->second);
        it = windows_.erase(it);
    }
    windows_.emplace(first, last);
}

TriggerWindows::Fate TriggerWindows::FateOf(std::int64_t ticks, std::optional<std::int64_t> known) {
    // Windows that end before this record end before every later one.
    while (!windows_.empty() && windows_.begin()->second < ticks) {
        windows_.erase(windows_.begin());
    }
    if (!windows_.empty() && windows_.begin()->first <= ticks) {
        return Fate::Keep;
    }
    return !known || *known >= ticks + pre_ ? Fate::Drop : Fate::Open;
}

}  // namespace korvane
