// The load of each channel's line second by second, counted by hand at 9600 bit/s.
#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "LineLoad.h"

namespace korvane {

namespace {

// 9600 bit/s 8N1 is 10 bits a character, 8E1 11: with a counter of 960 000 ticks a second a
// character takes 1000 and 1100 ticks, and a second holds 960 characters of 8N1.
constexpr std::int64_t kFrequency = 960'000;
constexpr LineSettings k8N1{9600, 8, 0, 0};
constexpr LineSettings k8E1{9600, 8, 2, 0};

AnalysedFrame Frame(int channel, std::int64_t first, std::size_t bytes, std::uint32_t status = 0) {
    AnalysedFrame row;
    row.frame.channel = channel;
    row.frame.port = channel + 1;
    row.frame.firstTicks = first;
    row.frame.lastTicks = first;
    row.frame.bytes.resize(bytes);
    row.status = status;
    return row;
}

struct Expected {
    std::int64_t busyTicks;
    std::uint64_t frames;
    std::uint64_t errors;
    double share;
};

void ExpectSeconds(const LineLoad& load, int channel,
                   const std::map<std::int64_t, Expected>& expected) {
    const auto& seconds = load.Seconds(channel);
    ASSERT_EQ(seconds.size(), expected.size());
    for (const auto& [number, want] : expected) {
        SCOPED_TRACE(number);
        ASSERT_EQ(seconds.count(number), 1u);
        const LineLoad::Second& second = seconds.at(number);
        EXPECT_EQ(second.busyTicks, want.busyTicks);
        EXPECT_EQ(second.frames, want.frames);
        EXPECT_EQ(second.errors, want.errors);
        EXPECT_DOUBLE_EQ(load.Share(second), want.share);
    }
}

// A frame's line time is shared between the seconds it spans; its frame and error count where
// it begins; seconds before the origin are negative; errors are those of the line, not of the
// exchange (no response); a frame of no channel counts nowhere.
TEST(LineLoad, SharesFramesAndErrorsPerSecondAt9600) {
    const std::int64_t origin = 5'000'000;
    LineLoad load(origin, kFrequency, {k8N1, k8E1});
    load.Add(Frame(0, origin - 10'000, 10));    // ends with the second before the origin
    load.Add(Frame(0, origin, 96));             // a tenth of a second
    load.Add(Frame(0, origin + 720'000, 480));  // from 0.75 s to 1.25 s
    load.Add(Frame(0, origin + 1'920'005, 1, frameStatus::kLineError));
    load.Add(Frame(1, origin + 2'400'000, 8, frameStatus::kCheckBad));
    load.Add(Frame(1, origin + 2'496'000, 8, frameStatus::kNoResponse));
    load.Add(Frame(1, origin + 3'000'000, 3, frameStatus::kIncomplete));
    load.Add(Frame(2, origin, 100));
    ExpectSeconds(load, 0,
                  {
                      {-1, {10'000, 1, 0, 10.0 / 960}},
                      {0, {336'000, 2, 0, 0.35}},
                      {1, {240'000, 0, 0, 0.25}},
                      {2, {1'000, 1, 1, 1.0 / 960}},
                  });
    ExpectSeconds(load, 1,
                  {
                      {2, {17'600, 2, 1, 17.6 / 960}},
                      {3, {3'300, 1, 1, 3.3 / 960}},
                  });
}

// With a counter of a nanosecond, a full line of 960 characters a second at 9600 8N1 is full to
// within the counter's rounding of a character's time, and a long frame spreads over seconds.
TEST(LineLoad, AFullLineAtANanosecondCounter) {
    constexpr std::int64_t kNanoseconds = 1'000'000'000;
    LineLoad load(0, kNanoseconds, {k8N1, k8N1});
    for (int second = 0; second < 3; ++second) {
        for (int i = 0; i < 10; ++i) {  // ten frames of 96 bytes one after the other
            load.Add(Frame(0, second * kNanoseconds + i * 96 * 1'041'666, 96));
        }
    }
    load.Add(Frame(0, 10 * kNanoseconds, 2'880));  // three seconds of bytes
    const auto& seconds = load.Seconds(0);
    ASSERT_EQ(seconds.size(), 6u);
    for (const std::int64_t second : {0, 1, 2}) {
        EXPECT_NEAR(load.Share(seconds.at(second)), 1.0, 1e-6) << second;
        EXPECT_EQ(seconds.at(second).frames, 10u);
    }
    EXPECT_EQ(seconds.at(10).frames, 1u);
    EXPECT_EQ(seconds.at(10).busyTicks, kNanoseconds);
    EXPECT_EQ(seconds.at(11).busyTicks, kNanoseconds);
    EXPECT_EQ(seconds.at(12).busyTicks, 999'998'080);  // 2880 x 1041666 less two seconds
    EXPECT_EQ(seconds.at(12).frames, 0u);
}

// Stamps at either end of the counter count in their own seconds, without overflow.
TEST(LineLoad, StampsAtTheEndsOfTheCounter) {
    constexpr std::int64_t kNanoseconds = 1'000'000'000;
    LineLoad load(0, kNanoseconds, {k8N1, k8N1});
    load.Add(Frame(0, INT64_MAX, 1));  // 9223372036.854775807 s
    load.Add(Frame(0, INT64_MIN, 1));  // -9223372036.854775808 s
    const auto& seconds = load.Seconds(0);
    ASSERT_EQ(seconds.size(), 2u);
    EXPECT_EQ(seconds.at(9'223'372'036).busyTicks, 1'041'666);
    EXPECT_EQ(seconds.at(-9'223'372'037).busyTicks, 1'041'666);
}

// A copy counts on its own: what is added to it leaves the original as it was, and the other way
// round.
TEST(LineLoad, ACopyCountsOnItsOwn) {
    LineLoad load(0, kFrequency, {k8N1, k8N1});
    load.Add(Frame(0, 0, 10));
    LineLoad copy = load;
    copy.Add(Frame(0, 100, 10));
    load.Add(Frame(0, 200, 20));
    EXPECT_EQ(load.Seconds(0).at(0).frames, 2u);
    EXPECT_EQ(load.Seconds(0).at(0).busyTicks, 30'000);
    EXPECT_EQ(copy.Seconds(0).at(0).frames, 2u);
    EXPECT_EQ(copy.Seconds(0).at(0).busyTicks, 20'000);
    LineLoad moved = std::move(copy);
    moved.Add(Frame(0, 300, 1));
    EXPECT_EQ(moved.Seconds(0).at(0).frames, 3u);
    copy = load;  // a moved-from load takes a copy again
    copy.Add(Frame(0, 400, 1));
    EXPECT_EQ(copy.Seconds(0).at(0).frames, 3u);
    EXPECT_EQ(load.Seconds(0).at(0).frames, 2u);
}

}  // namespace
}  // namespace korvane
