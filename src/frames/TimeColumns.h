#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "ResponseTimeSeries.h"

namespace korvane {

// What one column of a plot over time holds: how many response times, the least and the most
// (0 where it holds none).
struct TimeColumn {
    std::uint64_t count = 0;
    std::int64_t least = 0;
    std::int64_t most = 0;
};

// The points whose request came in [from, to] (ticks), in `columns` columns of equal length:
// column i holds the times t with i <= (t - from) * columns / (to - from) < i + 1, `to` itself in
// the last one, so that a plot of a large capture draws a column per pixel, its band from the
// least to the most. The points may be in any order; the products are exact whatever the ticks.
// Nothing for no columns, more than kMostColumns, or `to` before `from`; a single instant
// (to == from) is one column's.
class TimeColumns {
  public:
    static constexpr std::size_t kMostColumns = 1 << 20;

    [[nodiscard]] static std::vector<TimeColumn> Summarise(
        std::span<const ResponseTimePoint> points, std::int64_t from, std::int64_t to,
        std::size_t columns);
};

}  // namespace korvane
