// The median line of a plot over time: each column's median response time by nearest rank, its
// points the next ones in request order.
#include <gtest/gtest.h>

#include <vector>

#include "ColumnMedians.h"

namespace korvane {
namespace {

std::vector<ResponseTimePoint> Times(std::initializer_list<std::int64_t> times) {
    std::vector<ResponseTimePoint> points;
    std::int64_t at = 0;
    for (const std::int64_t time : times) {
        points.push_back({at++, time, 0});
    }
    return points;
}

TEST(ColumnMedians, EachColumnsMedianByNearestRankAndNoneForAnEmptyColumn) {
    const struct {
        const char* what;
        std::vector<ResponseTimePoint> points;
        std::vector<TimeColumn> columns;
        std::vector<std::int64_t> medians;
    } cases[] = {
        // Three times (1, 3, 5 once sorted): the 2nd; two (2, 7): the lower, the 1st.
        {"odd, empty, even", Times({5, 1, 3, 7, 2}), {{3, 1, 5}, {0, 0, 0}, {2, 2, 7}}, {3, 0, 2}},
        {"one column of one", Times({9}), {{1, 9, 9}}, {9}},
        // Four times 4, 4, 8, 6 sorted 4, 4, 6, 8: ceil(4 / 2) = the 2nd.
        {"ties", Times({4, 8, 4, 6}), {{4, 4, 8}}, {4}},
        // Columns that tell of more points than there are tell no median.
        {"columns of other points", Times({1, 2}), {{2, 1, 2}, {5, 1, 9}}, {1, 0}},
        {"no columns", Times({1}), {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ColumnMedians(c.points, c.columns), c.medians) << c.what;
    }
}

}  // namespace
}  // namespace korvane
