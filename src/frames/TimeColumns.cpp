#include "TimeColumns.h"

#include <algorithm>

namespace korvane {

std::vector<TimeColumn> TimeColumns::Summarise(std::span<const ResponseTimePoint> points,
                                               std::int64_t from, std::int64_t to,
                                               std::size_t columns) {
    if (columns == 0 || columns > kMostColumns || to < from) {
        return {};
    }
    __extension__ using Wide = __int128;  // a product of a 64-bit span and a column count fits
    std::vector<TimeColumn> summary(columns);
    const Wide span = static_cast<Wide>(to) - from;
    const auto last = columns - 1;
    for (const ResponseTimePoint& point : points) {
        if (point.atTicks < from || point.atTicks > to) {
            continue;
        }
        const std::size_t column =
            span == 0
                ? 0
                : std::min(last,
                           static_cast<std::size_t>((static_cast<Wide>(point.atTicks) - from) *
                                                    static_cast<Wide>(columns) / span));
        TimeColumn& into = summary[column];
        if (into.count == 0) {
            into.least = point.responseTicks;
            into.most = point.responseTicks;
        } else {
            into.least = std::min(into.least, point.responseTicks);
            into.most = std::max(into.most, point.responseTicks);
        }
        ++into.count;
    }
    return summary;
}

}  // namespace korvane
