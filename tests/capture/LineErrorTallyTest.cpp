#include <gtest/gtest.h>

#include "CommBits.h"
#include "LineErrorTally.h"

namespace korvane {
namespace {

using namespace lineError;

// One error seen by both sources is reported once, whichever comes first; a driver whose
// counters stay at zero still has its marks reported.
TEST(LineErrorTally, EachErrorOnceFromWhicheverSourceSeesItFirst) {
    LineErrorTally tally;
    EXPECT_EQ(tally.FromCounters(0, 1, 0, 0), kRxParity);           // counted first...
    EXPECT_EQ(tally.FromMarks(1, 0, true), 0u);                     // ...then its mark: not again
    EXPECT_EQ(tally.FromMarks(1, 0, true), kRxParity);              // marked first...
    EXPECT_EQ(tally.FromCounters(0, 1, 0, 0), 0u);                  // ...then counted: not again
    EXPECT_EQ(tally.FromCounters(1, 1, 0, 0), kFrame | kRxParity);  // two more than marked
    EXPECT_EQ(tally.FromMarks(2, 0, true), 0u);

    LineErrorTally silentCounters;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(silentCounters.FromCounters(0, 0, 0, 0), 0u);
        EXPECT_EQ(silentCounters.FromMarks(1, 0, false), kFrame);  // no parity: framing
    }
    EXPECT_EQ(silentCounters.FromMarks(0, 1, false), kBreak);
    EXPECT_EQ(silentCounters.FromCounters(0, 0, 1, 0), 0u);               // the same break
    EXPECT_EQ(silentCounters.FromCounters(0, 0, 0, kOverrun), kOverrun);  // has no mark
}

}  // namespace
}  // namespace korvane
