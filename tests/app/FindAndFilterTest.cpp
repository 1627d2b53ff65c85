#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <mutex>

#include "AppTestSupport.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureFileWriter.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "FileImage.h"
#include "FilterBar.h"
#include "FindBar.h"
#include "RowFilter.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

class FindAndFilter : public testing::Test {
  protected:
    FindAndFilter() {
        frame.resize(1000, 600);
        frame.show();
        frame.activateWindow();  // shortcuts go to the active window
        (void)QTest::qWaitForWindowActive(&frame);
        frame.List().Rows().OnExpertMode();
    }
    // `count` records of port 1 and 2 taking turns, "0D 0A" in record `marked` only.
    void Capture(std::size_t count, std::size_t marked) {
        for (std::size_t i = 0; i < count; ++i) {
            const std::string text = i == marked ? "end\r\n" : "data " + std::to_string(i);
            app.Document().AddCapturedRecord(test::MakeRecord(1 + static_cast<std::int32_t>(i % 2),
                                                              event::kRxChar, test::Bytes(text),
                                                              static_cast<std::int64_t>(i)));
        }
        frame.List().Rows().RebuildDisplay();
        frame.List().Rows().FinishReplay();
    }
    // Until the row is chosen and every row counted.
    void WaitWhileSearching() {
        for (int i = 0; i < 100'000 && (frame.Finder().IsSearching() ||
                                        frame.Finder().StatusText().endsWith("..."));
             ++i) {
            QApplication::processEvents();
        }
    }
    [[nodiscard]] int CurrentRow() const { return frame.List().currentIndex().row(); }

    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    CMainFrame frame{app};
};

// Ctrl+F opens the bar; a hex sequence in a long capture is found between the window's events
// (Find returns at once, the answer comes while the event loop runs), and the bar counts.
TEST_F(FindAndFilter, CtrlFFindsAByteSequenceInALongCaptureBetweenEvents) {
    Capture(200'000, 150'001);
    QTest::keyClick(&frame, Qt::Key_F, Qt::ControlModifier);
    ASSERT_TRUE(frame.Finder().isVisible());
    EXPECT_TRUE(frame.Finder().TextField()->hasFocus());
    frame.Finder().HexBox()->setChecked(true);
    QTest::keyClicks(frame.Finder().TextField(), "0d 0A");
    QTest::keyClick(frame.Finder().TextField(), Qt::Key_Return);
    EXPECT_TRUE(frame.Finder().IsSearching());  // not answered within the key press
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 150'001);
    EXPECT_EQ(frame.Finder().StatusText(), "1 of 1");
    // F3 goes round to the same row; a sequence that is nowhere is not found.
    QTest::keyClick(&frame, Qt::Key_F3);
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 150'001);
    frame.Finder().TextField()->setText("0D 0D");
    frame.Finder().FindNext();
    WaitWhileSearching();
    EXPECT_EQ(frame.Finder().StatusText(), "not found");
    frame.Finder().TextField()->setText("0D 0");
    frame.Finder().FindNext();
    EXPECT_EQ(frame.Finder().StatusText(), "a hex byte needs two digits: \"0\"");
}

TEST_F(FindAndFilter, NextAndPreviousGoRoundTheMatchesOfTheRowsShown) {
    Capture(10, 99);
    frame.Finder().Open();
    frame.Finder().TextField()->setText("DATA 1");  // "data 1" only: case ignored
    frame.Finder().FindNext();
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 1);
    frame.Finder().TextField()->setText("data");
    frame.Finder().FindNext();
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 2);
    EXPECT_EQ(frame.Finder().StatusText(), "3 of 10");
    QTest::keyClick(&frame, Qt::Key_F3, Qt::ShiftModifier);
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 1);
    frame.List().setCurrentIndex(frame.List().model()->index(0, 0));
    frame.Finder().FindPrevious();  // round to the last
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 9);
    frame.Finder().CaseBox()->setChecked(true);
    frame.Finder().TextField()->setText("DATA");
    frame.Finder().FindNext();
    WaitWhileSearching();
    EXPECT_EQ(frame.Finder().StatusText(), "not found");

    // With port 2 filtered out, Find sees only the rows shown.
    frame.Filters().PortBox()->addItem("COM1", 1);  // the channels' ports are offered
    frame.Filters().PortBox()->setCurrentIndex(frame.Filters().PortBox()->findData(1));
    frame.List().Rows().FinishReplay();
    ASSERT_EQ(frame.List().Rows().RowCount(), 5u);
    frame.Finder().CaseBox()->setChecked(false);
    frame.Finder().TextField()->setText("data 3");
    frame.Finder().FindNext();
    WaitWhileSearching();
    EXPECT_EQ(frame.Finder().StatusText(), "not found");
}

// Find Previous with Shift still held (Shift+F3) and after going round moves the one selected
// row; it never selects the rows between.
TEST_F(FindAndFilter, FindMovesASingleSelectionWhileShiftIsHeld) {
    Capture(40, 99);
    frame.Finder().Open();
    frame.Finder().TextField()->setText("data 3");
    frame.Finder().FindNext();
    WaitWhileSearching();
    ASSERT_EQ(CurrentRow(), 3);
    QTest::keyPress(&frame.List(), Qt::Key_Shift, Qt::ShiftModifier);  // held down
    ASSERT_EQ(QGuiApplication::keyboardModifiers(), Qt::ShiftModifier);
    frame.Finder().FindPrevious();
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 39);
    EXPECT_EQ(frame.List().SelectedRows(), (std::vector<std::size_t>{39}));
    frame.Finder().FindPrevious();
    WaitWhileSearching();
    EXPECT_EQ(CurrentRow(), 38);
    EXPECT_EQ(frame.List().SelectedRows(), (std::vector<std::size_t>{38}));
    QTest::keyRelease(&frame.List(), Qt::Key_Shift);
}

// Copy of a very large selection runs between the window's events with a progress dialog; Cancel
// leaves the clipboard as it was; let run, it copies every row.
TEST_F(FindAndFilter, CopyOfAVeryLargeSelectionShowsProgressAndCanBeCancelled) {
    const std::size_t count = CaptureListView::kCopyAtOnce + 5'000;
    Capture(count, 99);
    frame.List().selectAll();
    QApplication::clipboard()->setText("before");
    frame.List().Copy();
    ASSERT_TRUE(frame.List().IsCopying());  // Copy returned before the rows were copied
    ASSERT_NE(frame.List().CopyProgress(), nullptr);
    EXPECT_TRUE(frame.List().CopyProgress()->isVisible());
    // Cancelled before the window's next events, which may well copy everything on a fast
    // machine.
    auto* cancel = frame.List().CopyProgress()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
    EXPECT_FALSE(frame.List().IsCopying());
    for (int i = 0; i < 100; ++i) {
        QApplication::processEvents();
    }
    EXPECT_EQ(QApplication::clipboard()->text(), "before");

    frame.List().Copy();
    for (int i = 0; i < 1'000'000 && frame.List().IsCopying(); ++i) {
        QApplication::processEvents();
    }
    ASSERT_FALSE(frame.List().IsCopying());
    const QString text = QApplication::clipboard()->text();
    EXPECT_EQ(text.count("\r\n"), static_cast<qsizetype>(count));
    EXPECT_TRUE(text.startsWith("1\t"));
    EXPECT_NE(text.indexOf(QString("data %1\t").arg(count - 1)), -1);
}

// The filter bar shows rows by port, kind and bytes; the status bar counts them; Copy copies the
// rows shown; clearing the filter shows every row again.
TEST_F(FindAndFilter, FilterBarShowsTheRowsAskedAndTheStatusBarCountsThem) {
    Capture(6, 4);
    app.Document().AddCapturedRecord(test::MakeRecord(2, event::kCts, {}, 10));
    frame.List().Rows().OnUpdate();
    ASSERT_EQ(frame.List().Rows().RowCount(), 7u);
    frame.Filters().KindAction(RowFilter::kData)->setChecked(false);
    frame.Filters().KindAction(RowFilter::kErrors)->setChecked(false);
    frame.List().Rows().FinishReplay();
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.List().Rows().RowCount(), 1u);  // the CTS change
    EXPECT_TRUE(frame.FilterPane()->isVisible());
    EXPECT_EQ(frame.FilterPane()->text(), "showing 1 of 7 rows");

    frame.Filters().KindAction(RowFilter::kData)->setChecked(true);
    frame.Filters().HexAction()->setChecked(true);
    QTest::keyClicks(frame.Filters().MatchField(), "0D 0A");
    QTest::keyClick(frame.Filters().MatchField(), Qt::Key_Return);
    frame.List().Rows().FinishReplay();
    ASSERT_EQ(frame.List().Rows().RowCount(), 1u);
    frame.List().selectAll();
    frame.List().Copy();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith("1\t"));  // record 4 is on COM1
    EXPECT_NE(QApplication::clipboard()->text().indexOf("end.."), -1);

    frame.Filters().MatchField()->setText("0D");  // a wrong sequence changes nothing
    QTest::keyClicks(frame.Filters().MatchField(), " 0");
    QTest::keyClick(frame.Filters().MatchField(), Qt::Key_Return);
    EXPECT_EQ(frame.MessageText(), "Filter: a hex byte needs two digits: \"0\"");
    EXPECT_EQ(frame.List().Rows().RowCount(), 1u);

    frame.Filters().MatchField()->clear();
    frame.Filters().KindAction(RowFilter::kErrors)->setChecked(true);
    frame.List().Rows().FinishReplay();
    frame.UpdateStatusPanes();
    EXPECT_EQ(frame.List().Rows().RowCount(), 7u);
    EXPECT_FALSE(frame.FilterPane()->isVisible());
    EXPECT_EQ(app.Document().allRecords.size(), 7u);  // the capture never changed
}

// A capture file that does not say when it started, opened while the Time column shows the date
// and time of day, says so as it opens (the column stays empty).
TEST_F(FindAndFilter, AFileWithoutItsStartOpenedInTheDateFormatSaysSoAtOnce) {
    frame.Action(32796)->trigger();  // Date and Time of Day
    ASSERT_EQ(frame.List().Rows().TimeFormat(), rowCells::TimeFormat::kWall);
    std::mutex otherLock;
    CKorvaneDoc written(otherLock);
    written.counterFrequency = 1'000'000'000;
    written.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("x"), 5));
    written.wallClock.reset();  // as a capture from before the start was kept
    StoredLineSettings lines;
    test::MemorySink sink;
    (void)CaptureFileWriter::Write(written, lines, sink);
    test::TempDir dir;
    test::WriteFile(dir / "nostart.kov", sink.bytes);
    ASSERT_TRUE(frame.OpenFile(QString::fromStdString((dir / "nostart.kov").string())));
    const QString said = "This capture does not say when it started: the Time column stays empty";
    EXPECT_EQ(frame.MessageText(), said);
}

TEST_F(FindAndFilter, TimeFormatIsChosenFromTheViewMenuAndKept) {
    Capture(2, 99);
    app.Document().counterFrequency = 1'000'000'000;
    frame.Action(32795)->trigger();  // Seconds Since the Previous Row
    EXPECT_EQ(frame.List().Rows().TimeFormat(), rowCells::TimeFormat::kDelta);
    EXPECT_TRUE(frame.Action(32795)->isChecked());
    EXPECT_EQ(profile.entries["Settings/TimeFormat"], "delta");
    EXPECT_EQ(frame.List().Rows().CellText(1, rowCells::kTime), " 0.000000001");

    CMainFrame second(app);  // the next window starts with the choice
    EXPECT_EQ(second.List().Rows().TimeFormat(), rowCells::TimeFormat::kDelta);
}

}  // namespace
}  // namespace korvane
