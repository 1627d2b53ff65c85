// View > Follow New Rows across a switch of the display mode while the ports capture: a list that
// followed the newest row before the switch follows it after, also when End put it there (End
// selects the last row, which the switch must not take for a place to go back to).
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QScrollBar>

#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CaptureTableModel.h"
#include "CommandsFixture.h"

namespace korvane {
namespace {

constexpr int kExpertMode = 32775;
constexpr int kAsciiMode = 32776;
constexpr int kBinaryMode = 32777;
constexpr int kFollowNewRows = 32810;

class FollowAcrossModes : public Commands {
  protected:
    FollowAcrossModes() {
        frame.resize(1000, 600);
        frame.show();
    }
    ~FollowAcrossModes() override { app.OnClosePorts(); }
    // Records of a line each, as a port brings them while it captures; waits until the list
    // has taken them all.
    void Arrive(int count) {
        for (int i = 0; i < count; ++i) {
            ticks_ += 1000;
            app.Document().AddCapturedRecord(
                test::MakeRecord(1, event::kRxChar, test::Bytes("line\r\n"), ticks_));
        }
        ASSERT_TRUE(WaitFor([&] {
            const std::lock_guard lock(app.Document().documentLock);
            return !frame.List().Rows().IsReplaying() && app.Document().transientRecords.empty();
        }));
        QApplication::processEvents();
    }
    [[nodiscard]] bool AtLastRow() const {
        const QScrollBar* bar = frame.List().verticalScrollBar();
        return bar->maximum() > 0 && bar->value() == bar->maximum();
    }
    [[nodiscard]] bool FollowChecked() const { return frame.Action(kFollowNewRows)->isChecked(); }

    CMainFrame frame{app};
    std::int64_t ticks_ = 0;
};

TEST_F(FollowAcrossModes, AModeSwitchKeepsFollowingWhileRecordsCome) {
    ASSERT_TRUE(app.OnOpenPorts());
    frame.Action(kAsciiMode)->trigger();
    Arrive(300);
    ASSERT_TRUE(AtLastRow());
    ASSERT_TRUE(FollowChecked());
    for (const int mode : {kExpertMode, kBinaryMode, kAsciiMode}) {
        SCOPED_TRACE(mode);
        frame.Action(mode)->trigger();
        Arrive(50);
        EXPECT_TRUE(AtLastRow());
        EXPECT_TRUE(FollowChecked());
        EXPECT_TRUE(frame.List().FollowsNewRows());
    }
}

TEST_F(FollowAcrossModes, AModeSwitchAfterEndKeepsFollowing) {
    ASSERT_TRUE(app.OnOpenPorts());
    frame.Action(kExpertMode)->trigger();
    Arrive(300);
    // Scrolled back, then End: the last row is selected and the list follows again.
    frame.List().verticalScrollBar()->setValue(0);
    ASSERT_FALSE(FollowChecked());
    frame.List().setFocus();
    QKeyEvent end(QEvent::KeyPress, Qt::Key_End, Qt::NoModifier);
    QApplication::sendEvent(&frame.List(), &end);
    ASSERT_TRUE(AtLastRow());
    ASSERT_TRUE(FollowChecked());
    Arrive(200);  // the row End selected is far from the last one now
    ASSERT_TRUE(AtLastRow());
    frame.Action(kAsciiMode)->trigger();
    Arrive(50);
    EXPECT_TRUE(AtLastRow());
    EXPECT_TRUE(FollowChecked());
    EXPECT_EQ(frame.List().rowAt(frame.List().viewport()->height() - 1) + 1,
              frame.List().Model().rowCount());
}

// A list the user scrolled back stays where it was across a switch.
TEST_F(FollowAcrossModes, AModeSwitchOfAListScrolledBackKeepsItsPlace) {
    ASSERT_TRUE(app.OnOpenPorts());
    frame.Action(kExpertMode)->trigger();
    Arrive(300);
    frame.List().verticalScrollBar()->setValue(10);
    ASSERT_FALSE(FollowChecked());
    frame.Action(kAsciiMode)->trigger();
    Arrive(50);
    EXPECT_FALSE(FollowChecked());
    EXPECT_EQ(frame.List().verticalScrollBar()->value(), 10);
}

}  // namespace
}  // namespace korvane
