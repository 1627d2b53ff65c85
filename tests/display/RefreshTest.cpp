#include <gtest/gtest.h>

#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "RecordingListControl.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::MakeRecord;

class Refresh : public testing::Test {
  protected:
    Refresh() {
        view.SetTimeBudget(std::chrono::microseconds(0));  // the exact counts of each call
        view.SetRefreshTimerProbe([this] { return refreshTimerRunning; });
        view.OnExpertMode();  // one row per record
    }
    // Captures records numbered from `first` (their ticks), as a capture thread does.
    void Capture(int count, int first = 0) {
        for (int i = 0; i < count; ++i) {
            doc.AddCapturedRecord(MakeRecord(1, event::kRxChar, {}, first + i));
        }
    }
    std::size_t Transient() {
        const std::lock_guard lock(doc.documentLock);
        return doc.transientRecords.size();
    }
    std::vector<std::int64_t> RowTicks() const {
        std::vector<std::int64_t> ticks;
        for (std::size_t i = 0; i < view.RowCount(); ++i) {
            ticks.push_back(view.RowAt(i).startTicks);
        }
        return ticks;
    }
    static std::vector<std::int64_t> Sequence(int count, int first = 0) {
        std::vector<std::int64_t> ticks(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
            ticks[static_cast<std::size_t>(i)] = first + i;
        }
        return ticks;
    }

    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    test::RecordingListControl control;
    CKorvaneView view{doc, control};
    bool refreshTimerRunning = true;
};

TEST_F(Refresh, LiveUpdateTakesAHundredRecordsPerCall) {
    Capture(150);
    view.OnUpdate();
    EXPECT_EQ(view.RowCount(), 100u);
    EXPECT_EQ(Transient(), 50u);
    view.OnUpdate();
    EXPECT_EQ(view.RowCount(), 150u);
    EXPECT_EQ(Transient(), 0u);
    EXPECT_EQ(RowTicks(), Sequence(150));
    EXPECT_EQ(control.itemCount, 150u);
}

TEST_F(Refresh, WithATimeBudgetAnUpdateTakesMoreThanItsCount) {
    view.SetTimeBudget(std::chrono::seconds(10));
    Capture(5000);
    view.OnUpdate();
    EXPECT_EQ(view.RowCount(), 5000u);
}

TEST_F(Refresh, ReplayTurnsAHundredCopiesIntoRowsPerTick) {
    Capture(250);
    view.RebuildDisplay();
    EXPECT_EQ(control.timers.count(CKorvaneView::kReplayTimer), 1u);
    EXPECT_EQ(control.timerPeriod, 50);
    EXPECT_FALSE(control.waitCursor);
    for (const std::size_t rows : {100u, 200u, 250u}) {
        view.OnTimer(CKorvaneView::kReplayTimer);
        EXPECT_EQ(view.RowCount(), rows);
        EXPECT_EQ(control.timers.count(CKorvaneView::kReplayTimer), 1u);
        if (rows < 250) {
            EXPECT_EQ(control.timerPeriod, 0);  // copies wait: the next tick comes at once
        }
    }
    view.OnTimer(CKorvaneView::kReplayTimer);
    EXPECT_EQ(control.timers.count(CKorvaneView::kReplayTimer), 0u);
    EXPECT_FALSE(view.IsReplaying());
    EXPECT_EQ(RowTicks(), Sequence(250));
}

TEST_F(Refresh, RecordsCapturedDuringAReplayFollowItInCaptureOrder) {
    Capture(250);
    view.RebuildDisplay();
    view.OnTimer(CKorvaneView::kReplayTimer);
    Capture(30, 250);
    view.OnUpdate();  // queued behind the replay, not shown yet
    EXPECT_EQ(view.RowCount(), 100u);
    EXPECT_EQ(view.PendingCount(), 180u);
    for (int tick = 0; tick < 4; ++tick) {
        view.OnTimer(CKorvaneView::kReplayTimer);
    }
    EXPECT_EQ(RowTicks(), Sequence(280));
}

TEST_F(Refresh, UpdateDuringAReplayQueuesTwoHundredPerCall) {
    Capture(10);
    view.RebuildDisplay();
    Capture(250, 10);
    view.OnUpdate();
    EXPECT_EQ(view.PendingCount(), 210u);
    EXPECT_EQ(Transient(), 50u);
    EXPECT_EQ(view.RowCount(), 0u);
}

TEST_F(Refresh, RebuildShowsRecordsStillQueuedOnlyOnce) {
    Capture(5);  // none of them shown yet
    view.RebuildDisplay();
    EXPECT_EQ(Transient(), 0u);
    view.OnTimer(CKorvaneView::kReplayTimer);
    view.OnTimer(CKorvaneView::kReplayTimer);
    view.OnUpdate();
    EXPECT_EQ(RowTicks(), Sequence(5));
}

TEST_F(Refresh, RebuildOfAnEmptyCaptureStartsNoTimer) {
    view.RebuildDisplay();
    EXPECT_EQ(control.timerStarts, 0);
    EXPECT_EQ(view.RowCount(), 0u);
    EXPECT_FALSE(view.IsReplaying());
}

TEST_F(Refresh, LiveUpdatesFollowTheNewestRowOnlyWhileTheLastRowWasVisible) {
    control.perPage = 10;
    Capture(5);
    view.OnUpdate();  // the list was empty
    ASSERT_EQ(control.ensuredVisible, (std::vector<std::size_t>{4}));
    Capture(20, 5);
    view.OnUpdate();  // row 4 was visible
    ASSERT_EQ(control.ensuredVisible.back(), 24u);
    EXPECT_EQ(control.top, 15u);
    control.top = 0;  // the user scrolls back
    Capture(5, 25);
    view.OnUpdate();
    EXPECT_EQ(control.ensuredVisible.size(), 2u);
    control.top = 14;  // row 29 is just below the last fully visible row 28: counts as visible
    control.perPage = 15;
    Capture(1, 30);
    view.OnUpdate();
    EXPECT_EQ(control.ensuredVisible.back(), 30u);
    EXPECT_EQ(control.redrawCalls.back(), true);
}

TEST_F(Refresh, ReplayTicksScrollOnlyWhileTheRefreshTimerRuns) {
    Capture(50);
    refreshTimerRunning = false;
    view.RebuildDisplay();
    view.OnTimer(CKorvaneView::kReplayTimer);
    EXPECT_TRUE(control.ensuredVisible.empty());
    refreshTimerRunning = true;
    view.RebuildDisplay();
    view.OnTimer(CKorvaneView::kReplayTimer);
    EXPECT_EQ(control.ensuredVisible, (std::vector<std::size_t>{49}));
}

TEST_F(Refresh, BlocLengthChangesRebuildOnlyInTheirOwnMode) {
    view.OnBinaryMode();
    const int starts = control.deleteAllCalls;
    view.SetAsciiBlocLength(10);  // stored, no rebuild in binary mode
    EXPECT_EQ(control.deleteAllCalls, starts);
    view.SetBinaryBlocLength(16);  // the current value: nothing happens
    EXPECT_EQ(control.deleteAllCalls, starts);
    view.SetBinaryBlocLength(8);
    EXPECT_EQ(control.deleteAllCalls, starts + 1);
    doc.AddCapturedRecord(MakeRecord(2, event::kRxChar, test::Bytes("x")));
    doc.AddCapturedRecord(MakeRecord(1, event::kRxChar, test::Bytes("0123456789ABCDEFGHIJ")));
    view.OnAsciiMode();
    view.OnTimer(CKorvaneView::kReplayTimer);
    ASSERT_EQ(view.RowCount(), 3u);  // cut at the stored ASCII length of 10
    EXPECT_EQ(view.RowAt(1).length, 10u);
    EXPECT_EQ(view.RowAt(2).length, 10u);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A replay copies each record only as it becomes a row; when the capture is emptied or replaced
// meanwhile, the records still waiting are dropped unread (AddressSanitizer would see a read of
// a deleted record) and records captured afterwards show as usual.
TEST_F(Refresh, ReplayOfACaptureThatWasReplacedReadsNoneOfItsRecords) {
    Capture(250);
    view.RebuildDisplay();
    view.OnTimer(CKorvaneView::kReplayTimer);
    EXPECT_EQ(view.RowCount(), 100u);
    doc.DeleteContents();
    view.OnTimer(CKorvaneView::kReplayTimer);
    EXPECT_EQ(view.RowCount(), 100u);  // none of the deleted records became a row
    EXPECT_EQ(view.PendingCount(), 0u);

    view.RebuildDisplay();
    Capture(30, 1000);
    view.OnUpdate();
    EXPECT_EQ(RowTicks(), Sequence(30, 1000));

    std::mutex otherLock;
    CKorvaneDoc other(otherLock);
    Capture(150, 2000);
    view.RebuildDisplay();
    doc.TakeContents(other);  // an opened file replaces the capture
    Capture(5, 3000);
    view.OnUpdate();  // the waiting records are dropped, the capture as it is now shown again
    EXPECT_LE(view.PendingCount(), 5u);
    while (view.IsReplaying()) {
        view.OnTimer(CKorvaneView::kReplayTimer);
    }
    EXPECT_EQ(RowTicks(), Sequence(5, 3000));
}

}  // namespace
}  // namespace korvane
