#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "ResponseTimeSeries.h"
#include "TimeColumns.h"

namespace korvane {

// The median (nearest rank, Percentiles' p50) of each column's response times, 0 for a column
// without any. `columns` are TimeColumns::Summarise of `points` over a span that holds every
// point, and the points are in the order of their requests (as ResponseTimeSeries keeps them):
// each column's points are then the next `count` of them.
[[nodiscard]] std::vector<std::int64_t> ColumnMedians(std::span<const ResponseTimePoint> points,
                                                      std::span<const TimeColumn> columns);

}  // namespace korvane
