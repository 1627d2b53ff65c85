// The timeline's ruler: ticks at readable steps that leave room for their labels, in seconds
// from the capture's start or in the capture's wall-clock time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <limits>
#include <string>
#include <vector>

#include "TimelineRuler.h"

namespace korvane {
namespace {

constexpr std::int64_t kGigahertz = 1'000'000'000;  // ticks are nanoseconds here

std::vector<std::string> Labels(const std::vector<RulerTick>& ticks) {
    std::vector<std::string> labels;
    for (const RulerTick& tick : ticks) {
        labels.push_back(tick.label);
    }
    return labels;
}

TEST(TimelineRulerTest, SecondsFromTheOriginAtTheShortestStepThatLeavesRoom) {
    struct Case {
        std::int64_t t0;
        std::int64_t t1;
        int width;
        std::int64_t origin;
        std::vector<std::string> labels;
        std::int64_t firstTicks;
    };
    const Case cases[] = {
        // 1 s over 800 pixels: 80 pixels are 0.1 s.
        {0,
         kGigahertz,
         800,
         0,
         {"0.0 s", "0.1 s", "0.2 s", "0.3 s", "0.4 s", "0.5 s", "0.6 s", "0.7 s", "0.8 s", "0.9 s"},
         0},
        // 1 s over 300 pixels: 80 pixels are 0.27 s, the next step up is 0.5 s.
        {0, kGigahertz, 300, 0, {"0.0 s", "0.5 s"}, 0},
        // 10 ms from 2.5 ms over 1000 pixels: 1 ms steps, from the first whole one.
        {2'500'000,
         12'500'000,
         1000,
         0,
         {"0.003 s", "0.004 s", "0.005 s", "0.006 s", "0.007 s", "0.008 s", "0.009 s", "0.010 s",
          "0.011 s", "0.012 s"},
         3'000'000},
        // Before the origin too; the view's end is not on it.
        {4 * kGigahertz,
         6 * kGigahertz,
         400,
         5 * kGigahertz,
         {"-1.0 s", "-0.5 s", "0.0 s", "0.5 s"},
         4 * kGigahertz},
        // Down to bits: 1 us over 500 pixels, steps of 200 ns.
        {0,
         1000,
         500,
         0,
         {"0.0000000 s", "0.0000002 s", "0.0000004 s", "0.0000006 s", "0.0000008 s"},
         0},
        // A day over 1200 pixels: 80 pixels are 5760 s, the next step up 10000 s.
        {0,
         86'400 * kGigahertz,
         1200,
         0,
         {"0 s", "10000 s", "20000 s", "30000 s", "40000 s", "50000 s", "60000 s", "70000 s",
          "80000 s"},
         0},
    };
    for (const Case& c : cases) {
        const std::vector<RulerTick> ticks =
            RulerTicks(c.t0, c.t1, c.width, kGigahertz, c.origin, std::nullopt);
        EXPECT_EQ(Labels(ticks), c.labels) << c.t0 << "-" << c.t1 << " at " << c.width;
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front().ticks, c.firstTicks);
    }
}

// A microsecond counter: the ticks fall on its own ticks.
TEST(TimelineRulerTest, TicksAreInTheCountersOwnUnits) {
    const std::vector<RulerTick> ticks = RulerTicks(0, 3'000'000, 300, 1'000'000, 0, std::nullopt);
    ASSERT_EQ(Labels(ticks), (std::vector<std::string>{"0 s", "1 s", "2 s"}));
    EXPECT_EQ(ticks[1].ticks, 1'000'000);
}

TEST(TimelineRulerTest, WallClockTimesAtAClocksStepsWithTheDateWhereItChanges) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    // Tick 0 is 2027-01-04 10:15:00 UTC.
    const WallClock clock{1'799'057'700 * kGigahertz, 0};
    struct Case {
        std::int64_t t1;
        int width;
        std::vector<std::string> labels;
        std::int64_t firstTicks;
    };
    const Case cases[] = {
        {kGigahertz,
         400,
         {"2027-01-04 10:15:00.0", "10:15:00.2", "10:15:00.4", "10:15:00.6", "10:15:00.8"},
         0},
        {60 * kGigahertz,
         600,
         {"2027-01-04 10:15:00", "10:15:10", "10:15:20", "10:15:30", "10:15:40", "10:15:50"},
         0},
        // 6 h over 600 pixels: 80 pixels are 48 min, a clock's next step is an hour.
        {21'600 * kGigahertz,
         600,
         {"2027-01-04 11:00:00", "12:00:00", "13:00:00", "14:00:00", "15:00:00", "16:00:00"},
         2'700 * kGigahertz},
        // 3 days over 300 pixels: a step of a day, each tick at midnight.
        {259'200 * kGigahertz,
         300,
         {"2027-01-05", "2027-01-06", "2027-01-07"},
         49'500 * kGigahertz},
    };
    for (const Case& c : cases) {
        const std::vector<RulerTick> ticks = RulerTicks(0, c.t1, c.width, kGigahertz, 0, clock);
        EXPECT_EQ(Labels(ticks), c.labels) << c.t1;
        ASSERT_FALSE(ticks.empty());
        EXPECT_EQ(ticks.front().ticks, c.firstTicks) << c.t1;
    }
}

TEST(TimelineRulerTest, NothingToRuleGivesNoTicks) {
    EXPECT_TRUE(RulerTicks(5, 5, 100, kGigahertz, 0, std::nullopt).empty());
    EXPECT_TRUE(RulerTicks(0, kGigahertz, 0, kGigahertz, 0, std::nullopt).empty());
    EXPECT_TRUE(RulerTicks(0, kGigahertz, 100, 0, 0, std::nullopt).empty());
}

// A view scrolled to the counter's ends, or a wall clock of a damaged file: nothing overflows.
TEST(TimelineRulerTest, TimesAtTheEndsOfTheCounterRuleWithoutOverflow) {
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    EXPECT_TRUE(RulerTicks(kLeast, kMost, 1000, kGigahertz, 0, std::nullopt).empty());
    const std::vector<RulerTick> end =
        RulerTicks(kMost - 1000, kMost, 500, kGigahertz, kLeast, std::nullopt);
    EXPECT_TRUE(end.empty());  // further from the origin than seconds are counted
    const std::vector<RulerTick> late =
        RulerTicks(kMost - 1000, kMost, 500, kGigahertz, kMost - 1000, std::nullopt);
    EXPECT_EQ(Labels(late), (std::vector<std::string>{"0.0000000 s", "0.0000002 s", "0.0000004 s",
                                                      "0.0000006 s", "0.0000008 s"}));
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    for (const WallClock& clock :
         {WallClock{kMost - 10, 0}, WallClock{kLeast, 0}, WallClock{0, kLeast}}) {
        (void)RulerTicks(0, kGigahertz, 400, kGigahertz, 0, clock);
        (void)RulerTicks(kLeast, kMost, 400, kGigahertz, 0, clock);
        (void)RulerTicks(kMost - kGigahertz, kMost, 400, kGigahertz, 0, clock);
    }
}

}  // namespace
}  // namespace korvane
