// The timeline kept in step with a capture: taken in over many short steps as the capture is
// read, growing with a live capture, its frames amended as the frames view finds more of them,
// and made again when the capture or the frames view's reading changes.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "CKorvaneDoc.h"
#include "CommBits.h"
#include "FrameRows.h"
#include "TestRecords.h"
#include "TimelineFeed.h"

namespace korvane {
namespace {

using test::Hex;

// 10000 bit/s, 8 data bits, no parity, one stop bit: a character takes exactly 1 ms.
const LineSettings kLine{10000, 8, 0, 0};

struct Box {
    std::int64_t start;
    std::uint64_t item;
    std::uint32_t byteCount;
    BoxCategory category;
    friend bool operator==(const Box&, const Box&) = default;
};

std::vector<Box> BoxesOf(const Timeline& timeline, int lane) {
    std::vector<Box> boxes;
    const TimelineLane& of = timeline.Lane(lane);
    for (std::size_t i = 0; i < of.Size(); ++i) {
        boxes.push_back({of.Box(i).start, of.Box(i).item, of.Box(i).byteCount, of.Category(i)});
    }
    return boxes;
}

std::vector<std::uint64_t> TickRecords(const Timeline& timeline, int lane, TickKind kind) {
    std::vector<std::uint64_t> records;
    for (const TimelineTick& tick : timeline.Ticks(lane).Of(kind)) {
        records.push_back(tick.record);
    }
    return records;
}

class TimelineFeedTest : public testing::Test {
  protected:
    TimelineFeedTest() {
        doc.counterFrequency = 1'000'000;  // ticks are microseconds here
        frames.SetTimeBudget(std::chrono::microseconds(0));
        frames.SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
        feed = std::make_unique<TimelineFeed>(doc, frames);
        feed->SetTimeBudget(std::chrono::microseconds(0));  // the least a step takes
    }
    void Capture(std::int32_t port, std::int64_t micros, const std::string& hex,
                 std::uint32_t errors = 0, std::uint32_t events = event::kRxChar) {
        auto record = test::MakeRecord(
            port, events, hex.empty() ? std::vector<std::uint8_t>{} : Hex(hex), micros);
        record->errorMask = errors;
        doc.AddCapturedRecord(std::move(record));
    }
    // Steps until nothing waits; how many steps it took.
    int StepAll() {
        int steps = 1;
        while (feed->Step()) {
            ++steps;
        }
        return steps;
    }

    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    FrameRows frames{doc};
    std::unique_ptr<TimelineFeed> feed;
};

// Records: a capture read in steps of kMinimumStep records is the timeline made of every record
// at once; each step takes its share and no more.
TEST_F(TimelineFeedTest, ACaptureTakenInStepsIsTheTimelineOfEveryRecordAtOnce) {
    // 1000 polls: an 8-byte request on COM1 and a 7-byte answer on COM2 every 100 ms, every
    // hundredth answer with a framing error, every 250th request after a CTS change.
    constexpr int kPolls = 1000;
    for (int i = 0; i < kPolls; ++i) {
        const std::int64_t at = 100'000LL * i;
        if (i % 250 == 0) {
            Capture(1, at, "", 0, event::kCts);
        }
        Capture(1, at + 10, "01 03 00 00 00 01 84 0A");
        Capture(2, at + 30'000, "01 03 02 00 07 F9 87", i % 100 == 0 ? lineError::kFrame : 0);
    }
    const int records = 2 * kPolls + kPolls / 250;  // 2004
    // The feed began on an empty capture: its first step finds the channels' plan from the first
    // records, then 2004 records at 256 a step take 8 more, the last with 212.
    EXPECT_EQ(StepAll(), 9);
    EXPECT_EQ(feed->RecordsRead(), static_cast<std::uint64_t>(records));

    Timeline atOnce({PlannedPort{1, kLine}, PlannedPort{2, kLine}}, 1'000'000,
                    Timeline::Boxes::Records);
    {
        const std::lock_guard lock(doc.documentLock);
        const RecordStore& store = doc.allRecords.Store();
        CKovBloc record(0);
        for (std::uint64_t number = store.First(); number < store.End(); ++number) {
            store.CopyInto(number, record);
            atOnce.AddRecord(number, record);
        }
    }
    for (int lane = 0; lane < 2; ++lane) {
        EXPECT_EQ(BoxesOf(feed->Model(), lane), BoxesOf(atOnce, lane)) << "lane " << lane;
        for (const TickKind kind : {TickKind::LineError, TickKind::ModemChange}) {
            EXPECT_EQ(TickRecords(feed->Model(), lane, kind), TickRecords(atOnce, lane, kind));
        }
    }
    // By hand: 1000 boxes a lane; record 0 is the CTS change, 1 the first request, 2 its answer.
    ASSERT_EQ(feed->Model().Lane(0).Size(), 1000u);
    ASSERT_EQ(feed->Model().Lane(1).Size(), 1000u);
    EXPECT_EQ(BoxesOf(feed->Model(), 0)[0], (Box{10, 1, 8, BoxCategory::Sound}));
    EXPECT_EQ(BoxesOf(feed->Model(), 1)[0], (Box{30'000, 2, 7, BoxCategory::LineError}));
    EXPECT_EQ(TickRecords(feed->Model(), 0, TickKind::ModemChange),
              (std::vector<std::uint64_t>{0, 501, 1002, 1503}));
    EXPECT_EQ(TickRecords(feed->Model(), 1, TickKind::LineError).size(), 10u);
}

// A live capture: each step takes what came since the last, marks included (a mark on a record
// read already makes the timeline again, so that its tick is in its place).
TEST_F(TimelineFeedTest, ALiveCaptureGrowsTheTimelineAsRecordsAndMarksCome) {
    struct Stage {
        std::vector<std::pair<std::int32_t, std::int64_t>> capture;  // port, micros
        std::vector<std::uint64_t> mark;
        std::size_t lane0;
        std::size_t lane1;
        std::vector<std::uint64_t> marks0;
        std::vector<std::uint64_t> marks1;
        bool rebuilt;
    };
    const Stage stages[] = {
        // Begun on an empty capture: made again with the plan of the first records.
        {{{1, 1000}, {2, 5000}}, {}, 1, 1, {}, {}, true},
        {{{1, 9000}}, {1}, 2, 1, {}, {1}, true},                   // record 1 was read: made again
        {{{2, 12'000}, {1, 20'000}}, {4}, 3, 2, {4}, {1}, false},  // record 4 comes with it
        {{}, {}, 3, 2, {4}, {1}, false},
    };
    std::uint64_t builds = feed->Builds();
    for (std::size_t i = 0; i < std::size(stages); ++i) {
        const Stage& stage = stages[i];
        for (const auto& [port, micros] : stage.capture) {
            Capture(port, micros, "41 42");
        }
        for (const std::uint64_t number : stage.mark) {
            doc.Mark(number);
        }
        (void)StepAll();
        EXPECT_EQ(feed->Model().Lane(0).Size(), stage.lane0) << "stage " << i;
        EXPECT_EQ(feed->Model().Lane(1).Size(), stage.lane1) << "stage " << i;
        EXPECT_EQ(TickRecords(feed->Model(), 0, TickKind::Mark), stage.marks0) << "stage " << i;
        EXPECT_EQ(TickRecords(feed->Model(), 1, TickKind::Mark), stage.marks1) << "stage " << i;
        EXPECT_EQ(feed->Builds() != builds, stage.rebuilt) << "stage " << i;
        builds = feed->Builds();
    }
}

// Frames: a request's box turns "no response" once the frames view finds that no answer came,
// after its box was drawn sound; a response that comes joins its request.
TEST_F(TimelineFeedTest, FramesAmendedLaterChangeTheirBoxes) {
    feed->SetBoxes(Timeline::Boxes::Frames);
    Capture(1, 300'000, "02 03 00 00 00 01 84 39");  // unit 2, which never answers
    (void)frames.Update(400'000);
    (void)StepAll();
    ASSERT_EQ(feed->Model().Lane(0).Size(), 1u);
    EXPECT_EQ(feed->Model().Lane(0).Category(0), BoxCategory::Sound);  // it may still come
    // Nothing for more than the timeout (1 s) and the time records take to reach the capture.
    (void)frames.Update(1'500'000);
    (void)StepAll();
    EXPECT_EQ(feed->Model().Lane(0).Category(0), BoxCategory::NoResponse);

    // An answered request: sound both, and joined.
    Capture(1, 1'600'000, "01 03 00 00 00 02 C4 0B");
    Capture(2, 1'620'000, "01 03 04 00 01 00 02 2A 32");
    (void)frames.Update(1'720'000);
    (void)StepAll();
    ASSERT_EQ(feed->Model().Lane(0).Size(), 2u);
    ASSERT_EQ(feed->Model().Lane(1).Size(), 1u);
    EXPECT_EQ(feed->Model().Lane(0).Category(1), BoxCategory::Sound);
    EXPECT_EQ(feed->Model().Lane(0).Partner(1), (BoxRef{1, 0}));
    EXPECT_EQ(feed->Model().Lane(1).Box(0).item, 2u);  // the third frame
}

// The timeline is made again, from the first record, when the frames view reads the capture
// again (other channels' line settings: other box lengths) or the capture is another.
TEST_F(TimelineFeedTest, OtherLineSettingsOrAnotherCaptureMakeTheTimelineAgain) {
    Capture(1, 1000, "01 02 03 04");
    (void)StepAll();
    EXPECT_EQ(feed->Model().End(BoxRef{0, 0}), 1000 + 4 * 1000);

    // 5000 bit/s: a character takes 2 ms.
    frames.SetChannels(
        {FrameSplitter::Port{1, LineSettings{5000, 8, 0, 0}}, FrameSplitter::Port{2, kLine}});
    (void)StepAll();
    ASSERT_EQ(feed->Model().Lane(0).Size(), 1u);
    EXPECT_EQ(feed->Model().End(BoxRef{0, 0}), 1000 + 4 * 2000);

    ASSERT_TRUE(doc.OnNewDocument());
    Capture(2, 7000, "05");
    (void)StepAll();
    EXPECT_EQ(feed->Model().Lane(0).Size(), 1u);
    EXPECT_EQ(feed->Model().LanePort(0).number, 2);
    EXPECT_EQ(feed->Model().Lane(0).Box(0).start, 7000);
    EXPECT_EQ(feed->Model().Lane(1).Size(), 0u);
}

}  // namespace
}  // namespace korvane
