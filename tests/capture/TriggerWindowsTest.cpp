#include <gtest/gtest.h>

#include <vector>

#include "TriggerWindows.h"

namespace korvane {
namespace {

using Fate = TriggerWindows::Fate;

// Records one a second, from 0 s to 20 s: the ones windows around triggers keep, once every
// trigger is known. Both ends of a window belong to it; windows that overlap join.
TEST(TriggerWindows, KeepTheRecordsFromPreBeforeToPostAfterEachTrigger) {
    struct Case {
        std::int64_t pre;
        std::int64_t post;
        std::vector<std::int64_t> triggers;
        std::vector<std::int64_t> kept;
        std::size_t windows;  // held once the triggers are in
    };
    const Case cases[] = {
        {2, 3, {10}, {8, 9, 10, 11, 12, 13}, 1},
        {0, 0, {10}, {10}, 1},
        {2, 3, {10, 14}, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 1},
        {2, 3, {14, 10}, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17}, 1},  // known late: the same
        {2, 3, {10, 16}, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}, 2},  // a second apart
        {2, 3, {5, 15}, {3, 4, 5, 6, 7, 8, 13, 14, 15, 16, 17, 18}, 2},
        {2, 3, {10, 11, 12}, {8, 9, 10, 11, 12, 13, 14, 15}, 1},
        {5, 0, {1, 20}, {0, 1, 15, 16, 17, 18, 19, 20}, 2},
        {2, 3, {}, {}, 0},
    };
    for (const Case& c : cases) {
        TriggerWindows windows(c.pre, c.post);
        for (const std::int64_t trigger : c.triggers) {
            windows.Add(trigger);
        }
        EXPECT_EQ(windows.Windows(), c.windows);
        std::vector<std::int64_t> kept;
        for (std::int64_t second = 0; second <= 20; ++second) {
            const Fate fate = windows.FateOf(second, std::nullopt);
            ASSERT_NE(fate, Fate::Open);
            if (fate == Fate::Keep) {
                kept.push_back(second);
            }
        }
        EXPECT_EQ(kept, c.kept) << "pre " << c.pre << " post " << c.post;
        EXPECT_EQ(windows.FateOf(21, std::nullopt), Fate::Drop);
        EXPECT_EQ(windows.Windows(), 0u);  // each forgotten once past
    }
}

// A record stays open while a trigger that could still come might reach back to it: until every
// trigger up to its time and `pre` after is known.
TEST(TriggerWindows, ARecordWaitsUntilNoTriggerToComeCanReachIt) {
    TriggerWindows windows(2, 3);
    EXPECT_EQ(windows.FateOf(5, 6), Fate::Open);
    EXPECT_EQ(windows.FateOf(5, 7), Fate::Drop);
    EXPECT_EQ(windows.FateOf(6, 7), Fate::Open);
    windows.Add(8);  // its window reaches back to 6
    EXPECT_EQ(windows.FateOf(6, 8), Fate::Keep);
    EXPECT_EQ(windows.FateOf(11, 8), Fate::Keep);
    EXPECT_EQ(windows.FateOf(12, 12), Fate::Open);
    EXPECT_EQ(windows.FateOf(12, 14), Fate::Drop);
}

}  // namespace
}  // namespace korvane
