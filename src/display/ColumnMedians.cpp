#include "ColumnMedians.h"

#include <algorithm>

#include "Percentiles.h"

namespace korvane {

std::vector<std::int64_t> ColumnMedians(std::span<const ResponseTimePoint> points,
                                        std::span<const TimeColumn> columns) {
    std::vector<std::int64_t> medians(columns.size(), 0);
    std::vector<std::int64_t> times;
    std::size_t next = 0;
    for (std::size_t column = 0; column < columns.size(); ++column) {
        const auto count = static_cast<std::size_t>(columns[column].count);
        if (count == 0) {
            continue;
        }
        if (count > points.size() - next) {
            break;  // columns of other points: nothing more is known
        }
        times.clear();
        for (std::size_t i = next; i < next + count; ++i) {
            times.push_back(points[i].responseTicks);
        }
        next += count;
        const auto middle =
            times.begin() + static_cast<std::ptrdiff_t>(NearestRankIndex(count, 50));
        std::nth_element(times.begin(), middle, times.end());
        medians[column] = *middle;
    }
    return medians;
}

}  // namespace korvane
