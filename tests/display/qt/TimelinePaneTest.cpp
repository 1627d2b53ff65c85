// The timeline and the lists following each other: a click on a box makes its row current (the
// nearest shown row while a filter hides it), a row made current centres the timeline on its
// time, and the timeline's right edge follows the newest data while the list follows new rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <mutex>
#include <optional>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "RowFilter.h"
#include "TestRecords.h"
#include "TimelinePane.h"
#include "TimelineView.h"

namespace korvane {
namespace {

using test::Hex;

// 10000 bit/s, 8 data bits, no parity, one stop bit: a character takes exactly 1 ms.
const LineSettings kLine{10000, 8, 0, 0};
constexpr int kPlotWidth = 1000;
constexpr std::int64_t kSpan = 400 * kPlotWidth;  // 400 ticks (microseconds) a pixel

struct Stamped {
    std::int32_t port;
    std::int64_t micros;
    const char* hex;
};

// Expert mode: one row per record. The boxes of records: 0 at pixels 250-260 on lane 0, 1 at
// 275-295 on lane 1, 2 at 500-505 on lane 0, 3 at 750-752 on lane 1; 4 is out of view.
const Stamped kRecords[] = {
    {1, 100'000, "01 02 03 04"}, {2, 110'000, "05 06 07 08 09 0A 0B 0C"},
    {1, 200'000, "0D 0E"},       {2, 300'000, "0F"},
    {1, 2'000'000, "10"},
};

class TimelinePaneTest : public testing::Test {
  protected:
    TimelinePaneTest() {
        doc.counterFrequency = 1'000'000;
        frames.Rows().SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
        frames.Rows().SetTimeBudget(std::chrono::microseconds(0));
        list.Rows().SetTimeBudget(std::chrono::microseconds(0));
        for (const Stamped& record : kRecords) {
            Capture(record);
        }
        list.Rows().OnExpertMode();
        list.Rows().FinishReplay();
        list.Rows().OnUpdate();
        parent.resize(800, 600);
        parent.show();
        view().resize(view().PlotArea().left() + kPlotWidth, 240);
        CatchUp();
        view().SetView(0, kSpan);
    }
    void Capture(const Stamped& record) {
        doc.AddCapturedRecord(
            test::MakeRecord(record.port, event::kRxChar, Hex(record.hex), record.micros));
    }
    void CatchUp() {
        while (pane.Refresh()) {
        }
    }
    TimelineView& view() { return pane.View(); }
    void Click(int lane, int x) {
        QTest::mouseClick(&view(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(view().PlotArea().left() + x, view().LaneArea(lane).center().y()));
    }

    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    QWidget parent;
    CaptureListView list{doc, &parent};
    FramesListView frames{doc, &parent};
    TimelinePane pane{doc, list, frames, &parent};
};

TEST_F(TimelinePaneTest, AClickOnABoxMakesItsRowOrTheNearestShownRowCurrent) {
    struct Case {
        bool onlyComOne;  // a filter shows the rows of COM1 only: records 0, 2 and 4
        int lane;
        int x;
        std::size_t row;
    };
    const Case cases[] = {
        {false, 0, 255, 0}, {false, 1, 285, 1}, {false, 0, 502, 2},
        {false, 1, 751, 3}, {true, 0, 502, 1},  // record 2, the second row shown
        {true, 1, 285, 0},  // record 1 at 0.11 s: record 0 at 0.1 s is nearer than 2 at 0.2 s
        {true, 1, 751, 1},  // record 3 at 0.3 s: record 2 at 0.2 s is nearer than 4 at 2 s
    };
    for (const Case& c : cases) {
        RowFilter filter;
        if (c.onlyComOne) {
            filter.port = 1;
        }
        list.Rows().SetFilter(filter);
        list.Rows().FinishReplay();
        list.Rows().OnUpdate();
        view().SetView(0, kSpan);
        Click(c.lane, c.x);
        EXPECT_EQ(list.CurrentRow(), c.row) << "lane " << c.lane << " x " << c.x;
        // The timeline stays where it was clicked.
        EXPECT_EQ(view().ViewStart(), 0);
        EXPECT_EQ(view().ViewSpan(), kSpan);
    }
}

TEST_F(TimelinePaneTest, ARowMadeCurrentCentresTheTimelineOnItsTimeWithTheZoomKept) {
    const std::int64_t times[] = {100'000, 110'000, 200'000, 300'000, 2'000'000};
    for (const std::size_t row : {4u, 0u, 3u, 1u, 2u}) {
        list.GoToRow(row, QAbstractItemView::EnsureVisible);
        EXPECT_EQ(view().ViewStart() + view().ViewSpan() / 2, times[row]) << "row " << row;
        EXPECT_EQ(view().ViewSpan(), kSpan);
    }
}

// In the frames view a box is a frame (from its first byte: 1 ms a byte before its last) and a
// click makes its frame's row current.
TEST_F(TimelinePaneTest, InTheFramesViewAClickMakesTheFramesRowCurrent) {
    pane.ShowFrames(true);
    while (frames.Refresh()) {
    }
    CatchUp();
    ASSERT_EQ(frames.Rows().RowCount(), 5u);
    view().SetView(0, kSpan);
    struct Case {
        int lane;
        int x;
        std::size_t row;
    };
    const Case cases[] = {
        {0, 245, 0},  // 97 000 to 101 000: pixels 242 to 252
        {1, 270, 1},  // 103 000 to 111 000: pixels 257 to 277
        {0, 500, 2},  // 199 000 to 201 000: pixels 497 to 502
    };
    for (const Case& c : cases) {
        Click(c.lane, c.x);
        EXPECT_EQ(frames.CurrentRow(), c.row) << "x " << c.x;
    }
}

// Showing the other list shows its whole capture; the current row a list takes as it gets the
// focus (nothing selected) moves nothing.
TEST_F(TimelinePaneTest, AnotherListShowsTheWholeCaptureAndAFocusedRowMovesNothing) {
    pane.ShowFrames(true);
    while (frames.Refresh()) {
    }
    CatchUp();
    // Frames from 97 000 (the first byte of 4, 1 ms each, before the last at 100 000) to
    // 2 001 000: 1 904 000 ticks and a 25th of that beside.
    EXPECT_EQ(view().ViewStart(), 97'000 - 76'160 / 2);
    EXPECT_EQ(view().ViewSpan(), 1'904'000 + 76'160);
    frames.selectionModel()->setCurrentIndex(frames.model()->index(3, 0),
                                             QItemSelectionModel::NoUpdate);
    EXPECT_EQ(view().ViewStart(), 97'000 - 76'160 / 2);
    EXPECT_EQ(view().ViewSpan(), 1'904'000 + 76'160);
}

TEST_F(TimelinePaneTest, WhileTheListFollowsNewRowsTheRightEdgeFollowsTheNewestData) {
    ASSERT_TRUE(list.FollowsNewRows());
    EXPECT_TRUE(view().FollowsEnd());
    Capture({1, 5'000'000, "11"});  // ends at 5 001 000
    list.Rows().OnUpdate();
    CatchUp();
    // The newest data a 50th of the span in from the right edge.
    EXPECT_EQ(view().ViewStart() + view().ViewSpan(), 5'001'000 + kSpan / 50);
    EXPECT_EQ(view().ViewSpan(), kSpan);

    list.SetFollowNewRows(false);
    EXPECT_FALSE(view().FollowsEnd());
    const std::int64_t start = view().ViewStart();
    Capture({1, 9'000'000, "12"});
    list.Rows().OnUpdate();
    CatchUp();
    EXPECT_EQ(view().ViewStart(), start);
}

}  // namespace
}  // namespace korvane
