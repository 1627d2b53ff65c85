/*
 * Pins the default settings of a channel and the short text for line settings, such as "9600
 * 8-O-0", that the warnings and summaries in the capture tests rely on.
 */
#include <gtest/gtest.h>

#include "ChannelSettings.h"

namespace korvane {
namespace {

TEST(ChannelSettings, DefaultsAreComOneAndTwoAt9600OddEightOne) {
    EXPECT_EQ(DefaultPortNumber(0), 1);
    EXPECT_EQ(DefaultPortNumber(1), 2);
    const LineSettings defaults;
    EXPECT_EQ(defaults.baudRate, 9600u);
    EXPECT_EQ(defaults.byteSize, 8);
    EXPECT_EQ(defaults.parity, parity::kOdd);
    EXPECT_EQ(defaults.stopBits, stopBits::kOne);
    EXPECT_TRUE(kDefaultEnabled);
    EXPECT_TRUE(kDefaultProtocolDetection);
    EXPECT_FALSE(kDefaultDsrAware);
    EXPECT_FALSE(kDefaultCtsAware);
    EXPECT_TRUE(kDefaultSynchroniseSpeed);
}

struct SummaryCase {
    LineSettings settings;
    const char* summary;
};

class Summary : public testing::TestWithParam<SummaryCase> {};

// The text is speed, bits, parity letter and stop bit code. The code is printed as a number and is
// not a count: 0 stands for one stop bit.
TEST_P(Summary, ShowsSpeedBitsParityLetterAndStopBitCode) {
    EXPECT_EQ(FormatSettings(GetParam().settings), GetParam().summary);
}

// Parities 0 to 4 give N, O, E, M and S, and other values, here 5 and 255, give '?'. An unknown
// stop bit code is printed as it is, as with 9.
INSTANTIATE_TEST_SUITE_P(Table, Summary,
                         testing::Values(SummaryCase{{}, "9600 8-O-0"},
                                         SummaryCase{{19200, 7, 2, 2}, "19200 7-E-2"},
                                         SummaryCase{{110, 6, 0, 1}, "110 6-N-1"},
                                         SummaryCase{{56000, 8, 3, 0}, "56000 8-M-0"},
                                         SummaryCase{{57600, 5, 4, 0}, "57600 5-S-0"},
                                         SummaryCase{{1200, 7, 2, 0}, "1200 7-E-0"},
                                         SummaryCase{{9600, 8, 5, 0}, "9600 8-?-0"},
                                         SummaryCase{{9600, 8, 255, 9}, "9600 8-?-9"}));

}  // namespace
}  // namespace korvane
