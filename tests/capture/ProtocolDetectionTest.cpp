#include <gtest/gtest.h>

#include "ChannelSettings.h"
#include "ProtocolDetection.h"

namespace korvane {
namespace {

struct StepCase {
    LineSettings from;
    LineSettings to;
};

class DetectionStep : public testing::TestWithParam<StepCase> {};

TEST_P(DetectionStep, MovesToTheNextCombinationOrSpeed) {
    EXPECT_EQ(NextDetectionSettings(GetParam().from), GetParam().to);
}

INSTANTIATE_TEST_SUITE_P(
    Table, DetectionStep,
    testing::Values(StepCase{{9600, 8, 1, 0}, {9600, 6, 2, 0}},    // odd 8 -> even 6
                    StepCase{{9600, 6, 2, 0}, {9600, 7, 2, 0}},    // even 6 -> even 7
                    StepCase{{9600, 8, 4, 0}, {9600, 6, 0, 0}},    // space 8 -> none 6
                    StepCase{{9600, 8, 0, 0}, {14400, 6, 1, 0}},   // none 8 -> next speed
                    StepCase{{57600, 8, 0, 0}, {110, 6, 1, 0}},    // last speed wraps
                    StepCase{{12345, 7, 1, 0}, {12345, 8, 1, 0}},  // unknown speed kept
                    StepCase{{12345, 8, 0, 0}, {110, 6, 1, 0}},    // ...until the speed steps
                    StepCase{{9600, 5, 1, 0}, {14400, 6, 1, 0}},   // 5 bits: not listed
                    StepCase{{9600, 8, 9, 0}, {14400, 6, 1, 0}},   // unknown parity
                    StepCase{{1200, 7, 2, 2}, {1200, 8, 2, 2}},    // stop bits kept
                    // 1.5 stop bits exist with 5 data bits only: two with 6 to 8
                    StepCase{{9600, 5, 0, 1}, {14400, 6, 1, 2}},
                    StepCase{{110, 8, 0, 1}, {300, 6, 1, 2}}));

TEST(DetectionSequence, TwelveStepsFromTheDefaultsReachNoParityThenTheNextSpeed) {
    LineSettings settings;
    for (int i = 0; i < 12; ++i) {
        settings = NextDetectionSettings(settings);
    }
    EXPECT_EQ(settings, (LineSettings{9600, 8, 0, 0}));
    EXPECT_EQ(NextDetectionSettings(settings), (LineSettings{14400, 6, 1, 0}));
}

TEST(DetectionSequence, FullCycleVisitsOneHundredEightyStatesOnce) {
    const LineSettings start{110, 6, 1, 0};
    LineSettings settings = start;
    int steps = 0;
    do {
        settings = NextDetectionSettings(settings);
        ++steps;
    } while (settings != start && steps < 1000);
    EXPECT_EQ(steps, 180);
}

}  // namespace
}  // namespace korvane
