// Histograms of response times on a linear and a logarithmic scale, bins counted by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "Histogram.h"

namespace korvane {
namespace {

using Scale = Histogram::Scale;

// Builds histograms in two ways and compares their bins with edges and counts worked out by hand:
// Given takes a range and a bin count, while For chooses both from the least and greatest value
// and a rough number of bins. Each case carries its histogram ready made, then the loop adds the
// values and reads back every bin and the two outside counts. The later tests cover a fine
// logarithmic scale and ranges for which both functions return an empty optional.
struct Case {
    const char* name;
    std::optional<Histogram> histogram;
    std::vector<double> values;
    std::vector<double> edges;  // every bin's low edge and the last one's high edge
    // One entry fewer than edges, since neighbouring bins share an edge.
    std::vector<std::uint64_t> counts;
    std::uint64_t below;
    // The top edge is outside the last bin: with a range of 0 to 10, both 10 and 11 count here.
    std::uint64_t above;
};

TEST(Histogram, BinsGivenAndChosenForTheValuesCountedByHand) {
    // Counted nowhere: of the first case's ten values six fall in bins, one below and two above.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A chosen range must leave its greatest value inside. For -3 .. 7 in steps of 1, the value 7
    // opens an eleventh bin, 7 to 8, although about 10 were asked for.
    const std::vector<Case> cases = {
        {"four bins of 2.5 from 0: an edge belongs to the bin above it",
         Histogram::Given(Scale::Linear, 0, 10, 4),
         {-1, 0, 2.49, 2.5, 5, 7.5, 9.99, 10, 11, nan},
         {0, 2.5, 5, 7.5, 10},
         {2, 1, 1, 2},
         1,
         2},
        {"three decades from 1: zero and below fall below",
         Histogram::Given(Scale::Logarithmic, 1, 1000, 3),
         {0, -4, 0.5, 1, 9.99, 10, 99, 100, 999, 1000},
         {1, 10, 100, 1000},
         {2, 2, 2},
         3,
         1},
        {"chosen: bins of 2 from 0 for 0.4 .. 9.99, about 5",
         Histogram::For(Scale::Linear, 0.4, 9.99, 5),
         {0.4, 1, 1.2, 3.9, 4, 9.99},
         {0, 2, 4, 6, 8, 10},
         {3, 1, 1, 0, 1},
         0,
         0},
        {"chosen: one value alone has a bin of its own size",
         Histogram::For(Scale::Linear, 4, 4, 5),
         {4},
         {4, 5},
         {1},
         0,
         0},
        {"chosen: below zero, bins of 1 from -3 for -3 .. 7, about 10",
         Histogram::For(Scale::Linear, -3, 7, 10),
         {-3, -2.5, 0, 6.99, 7},
         {-3, -2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8},
         {2, 0, 0, 1, 0, 0, 0, 0, 0, 1, 1},
         0,
         0},
        {"chosen: four decades for 0.5 .. 150, one bin each when about 3",
         Histogram::For(Scale::Logarithmic, 0.5, 150, 3),
         {0, 0.5, 1, 2, 15, 150},
         {0.1, 1, 10, 100, 1000},
         {1, 2, 1, 1},
         1,
         0},
        {"chosen: two bins a decade for 2 .. 40, about 5",
         Histogram::For(Scale::Logarithmic, 2, 40, 5),
         {2, 3, 3.17, 9, 10, 31, 32, 40},
         {1, std::sqrt(10.0), 10, std::sqrt(1000.0), 100},
         {2, 2, 2, 2},
         0,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Ends the whole test on an empty optional, which must not be dereferenced below.
        ASSERT_TRUE(c.histogram.has_value());
        // The cases are const, so values are added to a copy.
        Histogram histogram = *c.histogram;
        for (const double value : c.values) {
            histogram.Add(value);
        }
        // Must hold before the loop, which uses the expected size to index the histogram.
        ASSERT_EQ(histogram.BinCount(), c.counts.size());
        for (std::size_t bin = 0; bin < c.counts.size(); ++bin) {
            SCOPED_TRACE(bin);
            EXPECT_DOUBLE_EQ(histogram.Low(bin), c.edges[bin]);
            EXPECT_DOUBLE_EQ(histogram.High(bin), c.edges[bin + 1]);
            EXPECT_EQ(histogram.Count(bin), c.counts[bin]);
        }
        EXPECT_EQ(histogram.Below(), c.below);
        EXPECT_EQ(histogram.Above(), c.above);
    }
}

// Twenty bins a decade where they keep to about 100 (1 .. 1000 touches four decades): the
// greatest value, 1000, opens the last bin.
TEST(Histogram, TheMostBinsADecadeThatKeepToTheNumberAskedFor) {
    std::optional<Histogram> histogram = Histogram::For(Scale::Logarithmic, 1, 1000, 100);
    ASSERT_TRUE(histogram.has_value());
    // Three full decades of 20 bins make 60, and one more holds 1000.
    EXPECT_EQ(histogram->BinCount(), 61u);
    EXPECT_DOUBLE_EQ(histogram->Low(0), 1);
    EXPECT_DOUBLE_EQ(histogram->Low(20), 10);
    EXPECT_DOUBLE_EQ(histogram->Low(60), 1000);
    histogram->Add(1000);
    EXPECT_EQ(histogram->Count(60), 1u);
    EXPECT_EQ(histogram->Above(), 0u);
}

// Ranges that make no bins are refused, never a histogram that cannot count.
TEST(Histogram, RangesThatMakeNoBinsAreRefused) {
    const double inf = std::numeric_limits<double>::infinity();
    // Every ordered comparison with NaN is false, so a check for most below least alone would let
    // it through.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Near 1e17 doubles lie 16 apart, so a width of 32 cannot give 1000 bins distinct edges;
    // -1e308 to 1e308 spans 2e308, which overflows to infinity.
    const struct {
        const char* name;
        std::optional<Histogram> histogram;
    } cases[] = {
        {"no width", Histogram::Given(Scale::Linear, 1, 1, 3)},
        {"upside down", Histogram::Given(Scale::Linear, 2, 1, 3)},
        {"no bins", Histogram::Given(Scale::Linear, 0, 1, 0)},
        {"too many bins", Histogram::Given(Scale::Linear, 0, 1, Histogram::kMostBins + 1)},
        {"an endless edge", Histogram::Given(Scale::Linear, 0, inf, 3)},
        {"a logarithm of zero", Histogram::Given(Scale::Logarithmic, 0, 10, 3)},
        {"edges too close to differ", Histogram::Given(Scale::Linear, 1e17, 1e17 + 32, 1000)},
        {"chosen: not a number", Histogram::For(Scale::Linear, nan, 1)},
        {"chosen: most below least", Histogram::For(Scale::Linear, 5, 1)},
        {"chosen: a span past the largest number", Histogram::For(Scale::Linear, -1e308, 1e308)},
        {"chosen: a logarithm of zero", Histogram::For(Scale::Logarithmic, 0, 5)},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(c.histogram.has_value()) << c.name;
    }
}

}  // namespace
}  // namespace korvane
