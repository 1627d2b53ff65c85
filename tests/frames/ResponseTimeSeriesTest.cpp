// Response times over a capture's time per unit and function, their percentiles and histograms,
// and their summary per column of a plot; counted by hand.
#include <gtest/gtest.h>

#include <vector>

#include "ModbusTransactions.h"
#include "ResponseTimeSeries.h"
#include "TestRecords.h"
#include "TimeColumns.h"

namespace korvane {
namespace {

constexpr std::int64_t kFrequency = 1'000'000;  // ticks of a microsecond

AnalysedFrame Frame(const char* hex, FrameRole role, std::int64_t first, std::uint64_t record) {
    AnalysedFrame row;
    const std::vector<std::uint8_t> bytes = test::Hex(hex);
    row.frame.bytes.assign(bytes.begin(), bytes.end());
    row.frame.role = role;
    row.frame.firstTicks = first;
    row.frame.lastTicks = first + 7'000;
    row.frame.firstRecord = record;
    row.modbus = ModbusMessage::Read(row.frame.bytes, role);
    return row;
}

// Requests paired with their answers as a capture's frames are: each answered request is a
// point at its first byte with its time; unanswered requests, responses and an incomplete frame
// are none.
TEST(ResponseTimeSeries, AnsweredRequestsPerUnitAndFunctionInTheirOrder) {
    constexpr auto kRequest = FrameRole::Request;
    constexpr auto kResponse = FrameRole::Response;
    ModbusTransactions transactions(1'000'000);
    std::vector<AnalysedFrame> out;
    const auto add = [&](AnalysedFrame row) { transactions.Add(std::move(row), out); };
    add(Frame("01 03 00 00 00 02 C4 0B", kRequest, 0, 1));  // answered 4 ms after its last byte
    add(Frame("01 03 04 00 01 00 02 2A 32", kResponse, 11'000, 2));
    add(Frame("01 03 00 00 00 02 C4 0B", kRequest, 100'000, 3));  // 9 ms
    add(Frame("01 83 02 C0 F1", kResponse, 116'000, 4));          // an exception is an answer
    add(Frame("02 03 00 00 00 02 C4 38", kRequest, 200'000, 5));  // never answered
    add(Frame("01 04 00 00 00 01 31 CA", kRequest, 300'000, 6));  // 2 ms
    add(Frame("01 04 02 00 07 F9 82", kResponse, 309'000, 7));
    AnalysedFrame cut = Frame("01 04 00 00", kRequest, 400'000, 8);
    cut.status |= frameStatus::kIncomplete;
    add(std::move(cut));
    transactions.Finish(2'000'000, out);

    ResponseTimeSeries series;
    for (const AnalysedFrame& row : out) {
        series.Add(row);
    }
    ASSERT_EQ(series.ByFunction().size(), 2u);
    const auto holding = series.Points(1, 3);
    ASSERT_EQ(holding.size(), 2u);
    EXPECT_EQ(holding[0].atTicks, 0);
    EXPECT_EQ(holding[0].responseTicks, 4'000);
    EXPECT_EQ(holding[0].record, 1u);
    EXPECT_EQ(holding[1].atTicks, 100'000);
    EXPECT_EQ(holding[1].responseTicks, 9'000);
    EXPECT_EQ(holding[1].record, 3u);
    const auto input = series.Points(1, 4);
    ASSERT_EQ(input.size(), 1u);
    EXPECT_EQ(input[0].responseTicks, 2'000);
    EXPECT_TRUE(series.Points(2, 3).empty());

    const std::optional<Percentiles> ranks = ResponseTimeSeries::PercentilesOf(holding);
    ASSERT_TRUE(ranks.has_value());
    EXPECT_EQ(ranks->p50, 4'000);  // the lower of two
    EXPECT_EQ(ranks->p95, 9'000);
    EXPECT_EQ(ranks->p99, 9'000);
    EXPECT_EQ(ranks->most, 9'000);
    EXPECT_FALSE(ResponseTimeSeries::PercentilesOf({}).has_value());
    // The percentiles leave the points in the order of their requests.
    EXPECT_EQ(holding[0].responseTicks, 4'000);
}

// The histograms' bins are in milliseconds, chosen for the times' range; a time of zero (an
// answer begun as its request ended) falls below the logarithmic bins.
TEST(ResponseTimeSeries, HistogramsInMillisecondsChosenForTheTimes) {
    const std::vector<ResponseTimePoint> points = {
        {0, 4'000, 0}, {10, 9'000, 1}, {20, 4'500, 2}, {30, 0, 3}, {40, 85'000, 4}};
    struct Case {
        const char* name;
        Histogram::Scale scale;
        std::size_t about;
        std::vector<double> lows;  // each bin's low edge, ms
        std::vector<std::uint64_t> counts;
        std::uint64_t below;
    };
    const std::vector<Case> cases = {
        // 0 .. 85 ms in about 4: bins of 50 ms.
        {"linear", Histogram::Scale::Linear, 4, {0, 50}, {4, 1}, 0},
        // 4 .. 85 ms: the decades 1, 10; one bin each when about 2.
        {"logarithmic", Histogram::Scale::Logarithmic, 2, {1, 10}, {3, 1}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<Histogram> histogram =
            ResponseTimeSeries::HistogramOf(points, c.scale, kFrequency, c.about);
        ASSERT_TRUE(histogram.has_value());
        ASSERT_EQ(histogram->BinCount(), c.counts.size());
        for (std::size_t bin = 0; bin < c.counts.size(); ++bin) {
            EXPECT_DOUBLE_EQ(histogram->Low(bin), c.lows[bin]) << bin;
            EXPECT_EQ(histogram->Count(bin), c.counts[bin]) << bin;
        }
        EXPECT_EQ(histogram->Below(), c.below);
        EXPECT_EQ(histogram->Above(), 0u);
    }
    const std::vector<ResponseTimePoint> zeros = {{0, 0, 0}};
    EXPECT_FALSE(ResponseTimeSeries::HistogramOf(zeros, Histogram::Scale::Logarithmic, kFrequency)
                     .has_value());
    EXPECT_FALSE(
        ResponseTimeSeries::HistogramOf({}, Histogram::Scale::Linear, kFrequency).has_value());
}

// Per column: how many times, the least and the most, for columns that divide the span evenly
// or not, with the ends of the span and points in any order; exact with ticks near the largest.
TEST(TimeColumns, CountLeastAndMostPerColumn) {
    struct Case {
        const char* name;
        std::vector<ResponseTimePoint> points;  // time, response time
        std::int64_t from;
        std::int64_t to;
        std::size_t columns;
        std::vector<TimeColumn> expected;
    };
    const std::int64_t big = 9'000'000'000'000'000'000;
    const std::vector<Case> cases = {
        {"three columns of 10",
         {{5, 50}, {0, 70}, {9, 20}, {10, 1}, {25, 8}, {30, 9}, {31, 1000}, {-1, 1000}},
         0,
         30,
         3,
         {{3, 20, 70}, {1, 1, 1}, {2, 8, 9}}},
        {"three columns of 10/3",
         {{3, 1}, {4, 2}, {6, 3}, {7, 4}, {10, 5}},
         0,
         10,
         3,
         {{1, 1, 1}, {2, 2, 3}, {2, 4, 5}}},
        {"an empty column",
         {{100, -2}, {130, 6}},
         100,
         140,
         4,
         {{1, -2, -2}, {0, 0, 0}, {0, 0, 0}, {1, 6, 6}}},
        {"ticks near the largest: a double would put the first in the second column",
         {{2'999'999'999'999'999'999, 1}, {3'000'000'000'000'000'000, 2}},
         0,
         big,
         3,
         {{1, 1, 1}, {1, 2, 2}, {0, 0, 0}}},
        {"one instant", {{7, 3}, {8, 4}}, 7, 7, 2, {{1, 3, 3}, {0, 0, 0}}},
        {"no columns", {{7, 3}}, 0, 10, 0, {}},
        {"a span backwards", {{7, 3}}, 10, 0, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<TimeColumn> columns =
            TimeColumns::Summarise(c.points, c.from, c.to, c.columns);
        ASSERT_EQ(columns.size(), c.expected.size());
        for (std::size_t i = 0; i < columns.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(columns[i].count, c.expected[i].count);
            EXPECT_EQ(columns[i].least, c.expected[i].least);
            EXPECT_EQ(columns[i].most, c.expected[i].most);
        }
    }
}

}  // namespace
}  // namespace korvane
