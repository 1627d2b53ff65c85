// The timeline's plain model: boxes as long as their bytes took on the line, lanes by the
// capture's channels, a request joined to its response, categories, what a view of some pixel
// columns draws at several zooms, and what lies at a time.
#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include "AddressSpaceLimit.h"
#include "CommBits.h"
#include "FrameAnalyzer.h"
#include "Sanitized.h"
#include "TestRecords.h"
#include "Timeline.h"

namespace korvane {
namespace {

using test::Hex;

// 10000 bit/s, 8N1: a character takes exactly 1 ms, 1000 ticks of a microsecond counter.
const LineSettings kLine{10000, 8, 0, 0};
constexpr std::int64_t kMicroseconds = 1'000'000;

std::unique_ptr<CKovBloc> Bytes(std::int32_t port, std::int64_t ticks, std::size_t count,
                                std::uint32_t errorMask = 0) {
    auto record =
        test::MakeRecord(port, event::kRxChar, std::vector<std::uint8_t>(count, 0x55), ticks);
    record->errorMask = errorMask;
    return record;
}

Timeline RecordsTimeline(const LineSettings& line, std::int64_t frequency) {
    return Timeline({PlannedPort{1, line}, PlannedPort{2, line}}, frequency,
                    Timeline::Boxes::Records);
}

TEST(TimelineTest, ABoxLastsAsLongAsItsBytesTookAtTheLinesSettings) {
    struct Case {
        LineSettings line;
        std::size_t bytes;
        std::int64_t nanoseconds;  // the box's length on a nanosecond counter
    };
    const Case cases[] = {
        {{9600, 8, 0, 0}, 1, 1'041'666},   // 10 bits at 9600 bit/s: 1.0417 ms
        {{9600, 8, 0, 0}, 8, 8'333'328},   // eight of them
        {{19200, 7, 2, 0}, 1, 520'833},    // 7E1: 10 bits at 19200 bit/s
        {{19200, 7, 2, 0}, 8, 4'166'664},  //
        {{9600, 8, 2, 0}, 3, 3'437'499},   // 8E1: 11 bits, 1.1458 ms each
        {{1200, 7, 1, 1}, 2, 17'500'000},  // 7O1.5: 10.5 bits at 1200 bit/s, 8.75 ms each
    };
    for (const Case& c : cases) {
        Timeline timeline = RecordsTimeline(c.line, 1'000'000'000);
        timeline.AddRecord(0, *Bytes(2, 5'000'000, c.bytes));
        ASSERT_EQ(timeline.Lane(1).Size(), 1u);
        EXPECT_EQ(timeline.Lane(1).Box(0).start, 5'000'000);
        EXPECT_EQ(timeline.End({1, 0}), 5'000'000 + c.nanoseconds)
            << c.line.baudRate << " bytes " << c.bytes;
    }
}

// Channel 1 is the lower port of the capture's two, whatever order they come in; a third port's
// records, and records without bytes, make no box; line errors and modem changes make ticks.
TEST(TimelineTest, LanesFollowTheChannelPlanAndRecordsWithoutBytesAreTicks) {
    const std::array<PlannedPort, 2> plan =
        PlanChannels({PlannedPort{4, kLine}, PlannedPort{2, kLine}}, kLine);
    Timeline timeline(plan, kMicroseconds, Timeline::Boxes::Records);
    timeline.AddRecord(0, *Bytes(4, 1000, 3));
    timeline.AddRecord(1, *Bytes(2, 2000, 2));
    timeline.AddRecord(2, *Bytes(9, 3000, 1));  // a third port
    timeline.AddRecord(3, *test::MakeRecord(4, event::kCts, {}, 4000));
    auto error = Bytes(2, 5000, 1, lineError::kFrame);
    error->eventMask |= event::kErr;
    timeline.AddRecord(4, *error);

    struct Expected {
        int lane;
        std::vector<std::uint64_t> items;
        std::vector<BoxCategory> categories;
        std::vector<std::uint64_t> lineErrors;
        std::vector<std::uint64_t> modemChanges;
    };
    const Expected lanes[] = {
        {0, {1, 4}, {BoxCategory::Sound, BoxCategory::LineError}, {4}, {}},
        {1, {0}, {BoxCategory::Sound}, {}, {3}},
    };
    for (const Expected& expected : lanes) {
        const TimelineLane& lane = timeline.Lane(expected.lane);
        std::vector<std::uint64_t> items;
        std::vector<BoxCategory> categories;
        for (std::size_t i = 0; i < lane.Size(); ++i) {
            items.push_back(lane.Box(i).item);
            categories.push_back(lane.Category(i));
        }
        const auto records = [&](TickKind kind) {
            std::vector<std::uint64_t> numbers;
            for (const TimelineTick& tick : timeline.Ticks(expected.lane).Of(kind)) {
                numbers.push_back(tick.record);
            }
            return numbers;
        };
        EXPECT_EQ(items, expected.items) << expected.lane;
        EXPECT_EQ(categories, expected.categories) << expected.lane;
        EXPECT_EQ(records(TickKind::LineError), expected.lineErrors) << expected.lane;
        EXPECT_EQ(records(TickKind::ModemChange), expected.modemChanges) << expected.lane;
    }
    EXPECT_EQ(timeline.TimeOf(1), 2000);
    EXPECT_EQ(timeline.TimeOf(3), 4000);  // a modem change: its tick
    EXPECT_EQ(timeline.TimeOf(2), std::nullopt);
    EXPECT_EQ(timeline.Extent(), std::make_pair(std::int64_t{1000}, std::int64_t{6000}));
}

TEST(TimelineTest, StatusesMapToOneCategoryTheWorstFirst) {
    struct Case {
        std::uint32_t status;
        BoxCategory category;
    };
    const Case cases[] = {
        {0, BoxCategory::Sound},
        {frameStatus::kPauseInside | frameStatus::kCut, BoxCategory::Sound},
        {frameStatus::kException, BoxCategory::Exception},
        {frameStatus::kCheckBad, BoxCategory::CheckBad},
        {frameStatus::kNoResponse, BoxCategory::NoResponse},
        {frameStatus::kLineError, BoxCategory::LineError},
        {frameStatus::kUnexpected, BoxCategory::Other},
        {frameStatus::kIncomplete, BoxCategory::Other},
        {frameStatus::kCheckBad | frameStatus::kException, BoxCategory::CheckBad},
        {frameStatus::kLineError | frameStatus::kCheckBad, BoxCategory::LineError},
        {frameStatus::kNoResponse | frameStatus::kException, BoxCategory::NoResponse},
        {frameStatus::kIncomplete | frameStatus::kException, BoxCategory::Exception},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CategoryOfStatus(c.status), c.category) << c.status;
    }
}

struct Timed {
    std::int32_t port;
    std::int64_t micros;  // when the record was stamped (its last byte)
    const char* hex;
};

// A master on COM1 polls units 1 and 2 through COM2: an answer, a unit that never answers, an
// exception and an answer with a bad CRC.
const Timed kExchange[] = {
    {1, 100'000, "01 03 00 00 00 02 C4 0B"}, {2, 120'000, "01 03 04 00 01 00 02 2A 32"},
    {1, 300'000, "02 03 00 00 00 01 84 39"}, {1, 2'000'000, "01 03 00 10 00 01 85 CF"},
    {2, 2'020'000, "01 83 02 C0 F1"},        {1, 3'000'000, "01 03 00 00 00 01 84 0A"},
    {2, 3'020'000, "01 03 02 00 07 F9 87"},
};

// The exchange's frames, as the frames view reads them (AsTheyCome: as a live capture shows
// them, what is found of a request later amending it).
Timeline FramesOfExchange(ModbusTransactions::Handing handing) {
    const std::array<PlannedPort, 2> plan{PlannedPort{1, kLine}, PlannedPort{2, kLine}};
    Timeline timeline(plan, kMicroseconds, Timeline::Boxes::Frames);
    FrameAnalyzer analyzer(FrameOptions{}, plan, kMicroseconds, handing);
    std::vector<AnalysedFrame> frames;
    const auto take = [&] {
        for (const AnalysedFrame& frame : frames) {
            timeline.AddFrame(frame);
        }
        frames.clear();
        for (const FrameAmendment& amendment : analyzer.Amendments()) {
            timeline.Amend(amendment);
        }
        analyzer.Amendments().clear();
    };
    const std::size_t count = std::size(kExchange);
    for (std::size_t number = 0; number < count; ++number) {
        const Timed& record = kExchange[number];
        const auto made = test::MakeRecord(record.port, 1, Hex(record.hex), record.micros);
        analyzer.Add(number, *made, frames);
        if (number + 1 < count) {  // silence until just before the next record
            analyzer.Idle(kExchange[number + 1].micros - 1, frames);
        }
        take();
        timeline.AddRecord(number, *made);  // ticks only: frames make the boxes
    }
    analyzer.Finish(frames);
    take();
    return timeline;
}

TEST(TimelineTest, FramesAreBoxesOfTheirChannelWithRequestsJoinedToResponses) {
    struct Box {
        int lane;
        std::size_t index;
        std::uint64_t row;
        std::int64_t start;
        std::int64_t end;
        BoxCategory category;
        std::optional<BoxRef> partner;
    };
    // The first frame's first byte came 7 characters before the stamp of its last; it lasts 8.
    const Box expected[] = {
        {0, 0, 0, 93'000, 101'000, BoxCategory::Sound, BoxRef{1, 0}},
        {1, 0, 1, 112'000, 121'000, BoxCategory::Sound, BoxRef{0, 0}},
        {0, 1, 2, 293'000, 301'000, BoxCategory::NoResponse, std::nullopt},
        {0, 2, 3, 1'993'000, 2'001'000, BoxCategory::Sound, BoxRef{1, 1}},
        {1, 1, 4, 2'016'000, 2'021'000, BoxCategory::Exception, BoxRef{0, 2}},
        {0, 3, 5, 2'993'000, 3'001'000, BoxCategory::Sound, BoxRef{1, 2}},
        {1, 2, 6, 3'014'000, 3'021'000, BoxCategory::CheckBad, BoxRef{0, 3}},
    };
    for (const auto handing :
         {ModbusTransactions::Handing::Hold, ModbusTransactions::Handing::AsTheyCome}) {
        const Timeline timeline = FramesOfExchange(handing);
        EXPECT_EQ(timeline.Lane(0).Size(), 4u);
        EXPECT_EQ(timeline.Lane(1).Size(), 3u);
        for (const Box& box : expected) {
            const BoxRef ref{box.lane, box.index};
            const TimelineLane& lane = timeline.Lane(box.lane);
            ASSERT_LT(box.index, lane.Size());
            EXPECT_EQ(timeline.Box(ref).item, box.row);
            EXPECT_EQ(timeline.Box(ref).start, box.start) << box.row;
            EXPECT_EQ(timeline.End(ref), box.end) << box.row;
            EXPECT_EQ(lane.Category(box.index), box.category) << box.row;
            EXPECT_EQ(lane.Partner(box.index), box.partner) << box.row;
            EXPECT_EQ(timeline.TimeOf(box.row), box.start) << box.row;
        }
        // The whole capture in one column: Channel 1's four requests, one never answered.
        const TimelineColumns whole = timeline.Columns(0, 4'000'000, 1);
        ASSERT_EQ(whole.lanes[0].summaries.size(), 1u);
        EXPECT_EQ(whole.lanes[0].summaries[0].totals.Count(BoxCategory::Sound), 3u);
        EXPECT_EQ(whole.lanes[0].summaries[0].totals.Count(BoxCategory::NoResponse), 1u);
        EXPECT_EQ(whole.lanes[0].summaries[0].totals.bytes, 32u);
    }
}

// Channel 1 of a hand-made capture (records, 1 ms a byte), times in microseconds:
//   #0 0 (1 byte)  #1 1000 (1, line error)  #2 2000 (1)  #3 3000 (1)  #4 5000 (3 bytes)
//   #5 9000 (1)  #6 10000 (2)  #7 12500 (1, line error)  #8 30000 (4)
// and on Channel 2, #9 at 20000 (2 bytes).
class TimelineColumnsTest : public testing::Test {
  protected:
    TimelineColumnsTest() {
        struct Made {
            std::int32_t port;
            std::int64_t micros;
            std::size_t bytes;
            bool error;
        };
        const Made records[] = {{1, 0, 1, false},     {1, 1000, 1, true},  {1, 2000, 1, false},
                                {1, 3000, 1, false},  {1, 5000, 3, false}, {1, 9000, 1, false},
                                {1, 10000, 2, false}, {1, 12500, 1, true}, {1, 30000, 4, false},
                                {2, 20000, 2, false}};
        std::uint64_t number = 0;
        for (const Made& made : records) {
            timeline.AddRecord(number++, *Bytes(made.port, made.micros, made.bytes,
                                                made.error ? lineError::kRxParity : 0));
        }
        timeline.SetByteSource([](int, std::uint64_t item, std::vector<std::uint8_t>& bytes) {
            bytes.assign(2, static_cast<std::uint8_t>(item));
            return true;
        });
    }
    static std::vector<std::uint64_t> Items(const LaneColumns& lane) {
        std::vector<std::uint64_t> items;
        for (const ShownBox& box : lane.boxes) {
            items.push_back(box.item);
        }
        return items;
    }

    Timeline timeline = RecordsTimeline(kLine, kMicroseconds);
};

TEST_F(TimelineColumnsTest, AColumnOfManyBoxesIsSummedAndOneOfFewShowsThem) {
    struct Summary {
        int column;
        std::uint64_t sound;
        std::uint64_t lineErrors;
        std::uint64_t bytes;
        std::size_t first;
        std::int64_t firstStart;
        std::int64_t lastEnd;
    };
    struct Case {
        std::int64_t t0;
        std::int64_t t1;
        int columns;
        std::vector<Summary> summaries;  // Channel 1's
        std::vector<std::uint64_t> shown;
    };
    const Case cases[] = {
        // 10 ms a column: #0..#5 in the first, #6 and #7 in the second, #8 in the last.
        {0, 40'000, 4, {{0, 5, 1, 8, 0, 0, 10'000}}, {6, 7, 8}},
        // 4 ms a column: #0..#3, then #4 alone, #5 and #6, #7 alone.
        {0, 16'000, 4, {{0, 3, 1, 4, 0, 0, 4'000}}, {4, 5, 6, 7}},
        // The whole capture in one column.
        {0, 40'000, 1, {{0, 7, 2, 15, 0, 0, 34'000}}, {}},
        // 1 ms a column: every box by itself; #4 began before the view and reaches into it.
        {6'000, 14'000, 8, {}, {4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        const TimelineColumns view = timeline.Columns(c.t0, c.t1, c.columns);
        const LaneColumns& lane = view.lanes[0];
        ASSERT_EQ(lane.summaries.size(), c.summaries.size()) << c.t1 << "/" << c.columns;
        for (std::size_t i = 0; i < c.summaries.size(); ++i) {
            const Summary& expected = c.summaries[i];
            const ColumnSummary& summary = lane.summaries[i];
            EXPECT_EQ(summary.column, expected.column);
            EXPECT_EQ(summary.totals.Count(BoxCategory::Sound), expected.sound);
            EXPECT_EQ(summary.totals.Count(BoxCategory::LineError), expected.lineErrors);
            EXPECT_EQ(summary.totals.Count(), expected.sound + expected.lineErrors);
            EXPECT_EQ(summary.totals.bytes, expected.bytes);
            EXPECT_EQ(summary.totals.lineTicks, expected.bytes * 1000);
            EXPECT_EQ(summary.first, expected.first);
            EXPECT_EQ(summary.firstStart, expected.firstStart);
            EXPECT_EQ(summary.lastEnd, expected.lastEnd);
        }
        EXPECT_EQ(Items(lane), c.shown) << c.t1 << "/" << c.columns;
    }
    // Channel 2's one box, in the third of four columns of 10 ms.
    const TimelineColumns view = timeline.Columns(0, 40'000, 4);
    EXPECT_EQ(Items(view.lanes[1]), std::vector<std::uint64_t>{9});
    EXPECT_TRUE(view.lanes[1].summaries.empty());
}

// A byte's value is written where it has 20 pixels: 1 ms a byte takes 20 columns of 50 us.
TEST_F(TimelineColumnsTest, BoxesCarryTheirBytesOnlyWhereTheyHaveRoom) {
    struct Case {
        std::int64_t t1;
        int columns;
        bool bytes;
    };
    const Case cases[] = {
        {4000, 80, true}, {4000, 79, false}, {4000, 400, true}, {40'000, 400, false}};
    for (const Case& c : cases) {
        const TimelineColumns view = timeline.Columns(0, c.t1, c.columns);
        ASSERT_FALSE(view.lanes[0].boxes.empty());
        const ShownBox& box = view.lanes[0].boxes[0];
        EXPECT_EQ(box.item, 0u);
        const std::vector<std::uint8_t> bytes =
            c.bytes ? std::vector<std::uint8_t>{0, 0} : std::vector<std::uint8_t>{};
        EXPECT_EQ(box.bytes, bytes) << c.t1 << "/" << c.columns;
    }
}

TEST_F(TimelineColumnsTest, LineErrorTicksAreCountedPerColumn) {
    const TimelineColumns view = timeline.Columns(0, 40'000, 4);
    ASSERT_EQ(view.lanes[0].ticks.size(), 2u);
    EXPECT_EQ(view.lanes[0].ticks[0].column, 0);
    EXPECT_EQ(view.lanes[0].ticks[0].first.record, 1u);
    EXPECT_EQ(view.lanes[0].ticks[0].count, 1u);
    EXPECT_EQ(view.lanes[0].ticks[1].column, 1);
    EXPECT_EQ(view.lanes[0].ticks[1].first.record, 7u);
    const TimelineColumns whole = timeline.Columns(0, 40'000, 1);
    ASSERT_EQ(whole.lanes[0].ticks.size(), 1u);
    EXPECT_EQ(whole.lanes[0].ticks[0].count, 2u);
    EXPECT_TRUE(whole.lanes[1].ticks.empty());
}

// A box holds from its start up to, not including, its end; a click within the slack of one
// finds the nearer.
TEST_F(TimelineColumnsTest, TheBoxAtATimeHoldsFromItsStartUpToItsEnd) {
    struct Case {
        std::int64_t ticks;
        std::int64_t slack;
        std::optional<std::uint64_t> item;
    };
    const Case cases[] = {
        {5000, 0, 4},
        {7999, 0, 4},
        {8000, 0, std::nullopt},
        {8000, 1, 4},
        {4999, 0, std::nullopt},
        {4999, 1, 4},
        {4000, 0, std::nullopt},
        {3999, 0, 3},
        {4499, 500, 3},
        {4500, 500, 4},
        {-1, 0, std::nullopt},
        {-1, 1, 0},
        {0, 0, 0},
        {33'999, 0, 8},
        {34'000, 0, std::nullopt},
        {20'000, 0, std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<BoxRef> box = timeline.BoxAt(0, c.ticks, c.slack);
        ASSERT_EQ(box.has_value(), c.item.has_value()) << c.ticks << " slack " << c.slack;
        if (box) {
            EXPECT_EQ(timeline.Box(*box).item, *c.item) << c.ticks << " slack " << c.slack;
        }
    }
    EXPECT_EQ(timeline.BoxAt(1, 20'000), (BoxRef{1, 0}));
}

// Times from a damaged file or a view scrolled far out: nothing overflows.
TEST_F(TimelineColumnsTest, TimesAtTheEndsOfTheCounterFindNothingAndDrawNothingWrong) {
    constexpr std::int64_t kLeast = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t ticks;
        std::int64_t slack;
        std::optional<std::uint64_t> item;
    };
    const Case cases[] = {
        {kLeast, 0, std::nullopt},
        {kMost, 0, std::nullopt},
        {kLeast, kMost, 0},
        {kMost, kMost, 8},
    };
    for (const Case& c : cases) {
        const std::optional<BoxRef> box = timeline.BoxAt(0, c.ticks, c.slack);
        ASSERT_EQ(box.has_value(), c.item.has_value()) << c.ticks;
        if (box) {
            EXPECT_EQ(timeline.Box(*box).item, *c.item) << c.ticks;
        }
    }
    // Every box of Channel 1 begins in the middle one of three columns over the whole counter.
    const TimelineColumns all = timeline.Columns(kLeast, kMost, 3);
    ASSERT_EQ(all.lanes[0].summaries.size(), 1u);
    EXPECT_EQ(all.lanes[0].summaries[0].column, 1);
    EXPECT_EQ(all.lanes[0].summaries[0].totals.Count(), 9u);
    EXPECT_TRUE(timeline.Columns(kMost - 10, kMost, 1000).lanes[0].boxes.empty());
}

// 200 boxes of a byte each, one a millisecond, every tenth with a line error: the totals of a
// column come from those kept every 64 boxes and the boxes beside them.
TEST(TimelineTest, ColumnsOfManyBoxesAddUpAcrossTheKeptTotals) {
    Timeline timeline = RecordsTimeline(kLine, kMicroseconds);
    for (std::uint64_t i = 0; i < 200; ++i) {
        timeline.AddRecord(i, *Bytes(1, static_cast<std::int64_t>(i) * 1000, 1,
                                     i % 10 == 0 ? lineError::kOverrun : 0));
    }
    // Box 11 is found unanswered later; box 10's line error stays the worse.
    timeline.Amend({11, frameStatus::kNoResponse, std::nullopt});
    timeline.Amend({10, frameStatus::kNoResponse, std::nullopt});
    struct Column {
        std::uint64_t sound;
        std::uint64_t lineErrors;
        std::uint64_t noResponse;
    };
    struct Case {
        std::int64_t t0;
        std::int64_t t1;
        int columns;
        std::vector<Column> expected;
    };
    const Case cases[] = {
        {0, 200'000, 4, {{44, 5, 1}, {45, 5, 0}, {45, 5, 0}, {45, 5, 0}}},
        {0, 200'000, 2, {{89, 10, 1}, {90, 10, 0}}},
        {30'000, 130'000, 1, {{90, 10, 0}}},   // boxes 30..129
        {70'000, 200'000, 1, {{117, 13, 0}}},  // boxes 70..199: box 11 is before them
        {0, 64'000, 1, {{56, 7, 1}}},
    };
    for (const Case& c : cases) {
        const TimelineColumns view = timeline.Columns(c.t0, c.t1, c.columns);
        const std::vector<ColumnSummary>& summaries = view.lanes[0].summaries;
        ASSERT_EQ(summaries.size(), c.expected.size()) << c.t0 << "-" << c.t1;
        for (std::size_t i = 0; i < summaries.size(); ++i) {
            const BoxTotals& totals = summaries[i].totals;
            EXPECT_EQ(totals.Count(BoxCategory::Sound), c.expected[i].sound) << c.t0 << " " << i;
            EXPECT_EQ(totals.Count(BoxCategory::LineError), c.expected[i].lineErrors)
                << c.t0 << " " << i;
            EXPECT_EQ(totals.Count(BoxCategory::NoResponse), c.expected[i].noResponse)
                << c.t0 << " " << i;
        }
    }
}

// Memory running out while a capture grows: the timeline keeps what it has, says so and takes
// no more; a child process whose address space is limited to what it has and 64 MiB more.
TEST(TimelineTest, MemoryRunningOutKeepsTheBoxesSoFarAndIsNeverAnAbort) {
    if (test::kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (!test::LimitAddressSpace(64L << 20)) {
            ::_exit(2);
        }
        Timeline timeline = RecordsTimeline(kLine, kMicroseconds);
        const auto record = Bytes(1, 0, 1);
        std::uint64_t number = 0;
        // 64 MiB hold two million boxes; ten times as many are never needed.
        for (; number < 20'000'000 && !timeline.OutOfMemory(); ++number) {
            record->startTicks = static_cast<std::int64_t>(number) * 1000;
            timeline.AddRecord(number, *record);
        }
        const std::size_t kept = timeline.Lane(0).Size();
        record->startTicks += 1000;
        timeline.AddRecord(number, *record);
        if (!timeline.OutOfMemory() || kept == 0 || timeline.Lane(0).Size() != kept ||
            !test::LiftAddressSpaceLimit()) {
            ::_exit(3);
        }
        // Every box kept is summed, the last one found where it is.
        const TimelineColumns all = timeline.Columns(0, static_cast<std::int64_t>(kept) * 1000, 1);
        const bool summed =
            all.lanes[0].summaries.size() == 1 && all.lanes[0].summaries[0].totals.Count() == kept;
        const std::optional<BoxRef> last =
            timeline.BoxAt(0, static_cast<std::int64_t>(kept - 1) * 1000);
        ::_exit(summed && last && last->index == kept - 1 ? 0 : 4);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace
}  // namespace korvane
