#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>
#include <mutex>

#include "BytePattern.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "CaptureTableModel.h"
#include "CommBits.h"
#include "RowFilter.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Bytes;
using test::MakeRecord;

QApplication& App() {
    return *qApp;
}

class CaptureListViewTest : public testing::Test {
  protected:
    CaptureListViewTest() {
        view.resize(900, 300);
        view.Rows().SetTimeBudget(std::chrono::microseconds(0));
    }
    void Capture(int count, int port = 1) {
        for (int i = 0; i < count; ++i) {
            doc.AddCapturedRecord(MakeRecord(port, event::kRxChar, Bytes("row\r\n"), i));
        }
    }

    QApplication& app = App();  // before any widget
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    CaptureListView view{doc};
};

TEST_F(CaptureListViewTest, ModelStaysConsistentThroughUpdatesJoinsClearsAndRebuilds) {
    QAbstractItemModelTester tester(&view.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    view.Rows().OnBinaryMode();
    Capture(150);
    view.Rows().OnUpdate();
    EXPECT_EQ(view.Model().rowCount(), static_cast<int>(view.Rows().RowCount()));
    view.Rows().OnUpdate();
    doc.AddCapturedRecord(MakeRecord(1, event::kRxChar | event::kErr, Bytes("x")));  // clears
    view.Rows().OnUpdate();
    EXPECT_EQ(view.Model().rowCount(), 0);
    Capture(3);
    view.Rows().OnAsciiMode();  // the replay clears at the error record, then shows the last 3
    while (view.Rows().IsReplaying()) {
        view.Rows().OnTimer(CKorvaneView::kReplayTimer);
    }
    EXPECT_EQ(view.Model().rowCount(), 3);
}

TEST_F(CaptureListViewTest, ColumnsTitlesWidthsAndCellTexts) {
    const char* titles[] = {"Port", "Event", "Error", "State", "Hexa", "Text", "Warning", "Time"};
    const int widths[] = {50, 80, 80, 80, 150, 150};
    ASSERT_EQ(view.Model().columnCount(), 8);
    for (int column = 0; column < 8; ++column) {
        EXPECT_EQ(view.Model().headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(),
                  titles[column]);
        if (column < 6) {
            EXPECT_EQ(view.columnWidth(column), widths[column]);
        }
    }
    view.Rows().OnExpertMode();
    Capture(1, 1);
    Capture(1, 2);
    view.Rows().OnUpdate();
    ASSERT_EQ(view.Model().rowCount(), 2);
    EXPECT_EQ(view.Model().index(0, 0).data().toString(), "1");
    EXPECT_EQ(view.Model().index(0, 4).data().toString(), "72 6F 77 0D 0A ");
    EXPECT_EQ(view.Model().index(0, 5).data().toString(), "row..");
    EXPECT_EQ(view.Model().index(0, 7).data().toString(), " 0.000000000");
    EXPECT_EQ(view.GetRowTextColour(0), QColor(0, 128, 128));
    EXPECT_EQ(view.GetRowTextColour(1), QColor(128, 128, 0));
    EXPECT_EQ(view.Model().index(1, 0).data(Qt::ForegroundRole).value<QBrush>().color(),
              QColor(128, 128, 0));
}

TEST_F(CaptureListViewTest, SelectedRowIsHighlightedOutToTheRightEdge) {
    view.Rows().OnExpertMode();
    Capture(5);
    view.Rows().OnUpdate();
    view.resize(1300, 300);  // wider than the columns
    view.show();
    view.selectRow(1);
    QApplication::processEvents();
    const QImage image = view.viewport()->grab().toImage();
    // Far right of the last column, inside the focus rectangle that frames the current row.
    const int rightEdge = view.viewport()->width() - 8;
    ASSERT_GT(rightEdge, view.columnViewportPosition(7) + view.columnWidth(7));
    const int selectedY = view.rowViewportPosition(1) + view.rowHeight(1) / 2;
    const int otherY = view.rowViewportPosition(3) + view.rowHeight(3) / 2;
    EXPECT_EQ(image.pixelColor(rightEdge, selectedY), view.palette().highlight().color());
    EXPECT_EQ(image.pixelColor(rightEdge, otherY), view.GetRowBackColour(3));
}

TEST_F(CaptureListViewTest, SelectionShowsWithoutFocusOnlyWhenAskedTo) {
    view.Rows().OnExpertMode();
    Capture(3);
    view.Rows().OnUpdate();
    view.selectRow(2);
    ASSERT_FALSE(view.hasFocus());
    EXPECT_TRUE(view.IsRowHighlighted(2));  // the capture list always shows its selection
    view.SetShowSelectionAlways(false);
    EXPECT_FALSE(view.IsRowHighlighted(2));
    EXPECT_FALSE(view.IsRowHighlighted(1));
}

TEST_F(CaptureListViewTest, LiveRowsFollowTheBottomUnlessTheUserScrolledBack) {
    view.Rows().OnExpertMode();
    view.show();
    Capture(100);
    view.Rows().OnUpdate();
    QApplication::processEvents();
    const int bottom = view.verticalScrollBar()->maximum();
    EXPECT_GT(bottom, 0);
    EXPECT_EQ(view.verticalScrollBar()->value(), bottom);
    view.verticalScrollBar()->setValue(0);
    Capture(50);
    view.Rows().OnUpdate();
    QApplication::processEvents();
    EXPECT_EQ(view.verticalScrollBar()->value(), 0);
    EXPECT_EQ(view.Model().rowCount(), 150);
}

// Follow New Rows: the list follows while its last row is in view; scrolling back stops it (and
// says so), turning it on or End goes to the last row and follows again; turned off, new rows
// leave the list where it is.
TEST_F(CaptureListViewTest, FollowNewRowsSaysAndSetsWhetherTheListFollows) {
    view.Rows().OnExpertMode();
    view.show();
    QSignalSpy told(&view, &CListViewEx::FollowNewRowsChanged);
    QScrollBar& bar = *view.verticalScrollBar();
    const auto more = [&](int count) {
        Capture(count);
        view.Rows().OnUpdate();
        QApplication::processEvents();
    };
    more(100);
    EXPECT_TRUE(view.FollowsNewRows());
    EXPECT_EQ(bar.value(), bar.maximum());
    told.clear();
    bar.setValue(10);  // the user scrolls back
    EXPECT_FALSE(view.FollowsNewRows());
    ASSERT_EQ(told.count(), 1);
    EXPECT_FALSE(told.takeFirst().at(0).toBool());
    more(20);
    EXPECT_EQ(bar.value(), 10);

    view.SetFollowNewRows(true);
    EXPECT_TRUE(view.FollowsNewRows());
    EXPECT_EQ(bar.value(), bar.maximum());
    ASSERT_EQ(told.count(), 1);
    EXPECT_TRUE(told.takeFirst().at(0).toBool());
    more(20);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(view.rowAt(view.viewport()->height() - 1), 139);

    view.SetFollowNewRows(false);  // at the last row, and yet new rows do not move the list
    EXPECT_FALSE(view.FollowsNewRows());
    const int stayed = bar.value();
    more(20);
    EXPECT_EQ(bar.value(), stayed);
    EXPECT_LT(bar.value(), bar.maximum());

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_End);  // the last row, as in a list
    EXPECT_EQ(view.currentIndex().row(), 159);
    EXPECT_TRUE(view.FollowsNewRows());
    more(20);
    EXPECT_EQ(bar.value(), bar.maximum());
    EXPECT_EQ(view.rowAt(view.viewport()->height() - 1), 179);
}

// A mode switch or a filter change shows the row holding the record of the selected row again,
// selected at the same height in the list (or the top row's record at the top), as soon as the
// replay, which runs in steps, has made it.
TEST_F(CaptureListViewTest, ModeSwitchAndFilterChangeKeepTheRecordInView) {
    view.Rows().OnExpertMode();
    view.show();
    // 1000 records, each fourth ending its line: ASCII mode joins four into one row.
    for (int i = 0; i < 1000; ++i) {
        doc.AddCapturedRecord(
            MakeRecord(1, event::kRxChar, Bytes(i % 4 == 3 ? "cd\r\n" : "ab"), 10 * i));
    }
    view.Rows().RebuildDisplay();
    view.Rows().FinishReplay();
    ASSERT_EQ(view.Rows().RowCount(), 1000u);
    QApplication::processEvents();
    QScrollBar& bar = *view.verticalScrollBar();
    const auto selected = [&] { return view.SelectedRows(); };
    const auto top = [&] { return view.rowAt(0); };
    bar.setValue(395);
    view.selectRow(401);
    ASSERT_EQ(top(), 395);
    ASSERT_EQ(selected(), (std::vector<std::size_t>{401}));

    view.Rows().OnAsciiMode();
    bool foundWhileReplaying = false;
    while (view.Rows().IsReplaying()) {
        view.Rows().OnTimer(CKorvaneView::kReplayTimer);
        QApplication::processEvents();
        foundWhileReplaying |= view.Rows().IsReplaying() && !selected().empty();
    }
    EXPECT_TRUE(foundWhileReplaying);
    ASSERT_EQ(view.Rows().RowCount(), 250u);
    EXPECT_EQ(selected(), (std::vector<std::size_t>{100}));  // records 400 to 403
    EXPECT_EQ(top(), 94);

    view.Rows().OnExpertMode();  // the row's first record
    view.Rows().FinishReplay();
    QApplication::processEvents();
    EXPECT_EQ(selected(), (std::vector<std::size_t>{400}));
    EXPECT_EQ(top(), 394);

    // Only the records holding "cd": record 403 is the 101st of them.
    view.selectRow(403);
    RowFilter filter;
    filter.pattern = BytePattern::Text("cd", true);
    view.Rows().SetFilter(filter);
    view.Rows().FinishReplay();
    QApplication::processEvents();
    EXPECT_EQ(selected(), (std::vector<std::size_t>{100}));
    view.Rows().SetFilter(RowFilter());
    view.Rows().FinishReplay();
    QApplication::processEvents();
    EXPECT_EQ(selected(), (std::vector<std::size_t>{403}));

    // Nothing selected: the top row's record stays the top row.
    view.clearSelection();
    bar.setValue(200);
    view.Rows().OnAsciiMode();
    view.Rows().FinishReplay();
    QApplication::processEvents();
    EXPECT_EQ(top(), 50);
    EXPECT_TRUE(selected().empty());
    // Binary mode joins ten bytes of four records after another: bytes 496 to 511 hold record
    // 200's (500 and 501).
    view.Rows().OnBinaryMode();
    view.Rows().FinishReplay();
    QApplication::processEvents();
    EXPECT_EQ(top(), 31);
}

}  // namespace
}  // namespace korvane

// Widget tests run without a screen, with one application object for all of them.
int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

namespace korvane {
namespace {

// With a list font twice the application's, the columns are twice as wide, so that a Time cell
// and the bytes of a Hexa cell fit as they do at the application's font; a width the user dragged
// follows later font changes the same way and is what is kept.
TEST_F(CaptureListViewTest, ColumnWidthsGrowWithTheListFontAndKeepWhatTheUserDragged) {
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 2);
    view.setFont(large);
    const QFontMetrics metrics(large);
    EXPECT_GE(view.columnWidth(7), metrics.horizontalAdvance("   3.928217847") + 12);
    const int widths[] = {50, 80, 80, 80, 150, 150};
    for (int column = 0; column < 6; ++column) {
        EXPECT_NEAR(view.columnWidth(column), 2 * widths[column], widths[column] / 5) << column;
    }
    view.horizontalHeader()->resizeSection(4, 600);  // as a drag on the header does
    EXPECT_NEAR(view.ColumnWidths()[4], 300, 30);
    view.setFont(QApplication::font());
    EXPECT_NEAR(view.columnWidth(4), 300, 30);
    EXPECT_EQ(view.columnWidth(5), 150);
    view.SetColumnWidths({0, 0, 0, 0, 0, 120, 0, 0});  // 0 keeps the width
    EXPECT_EQ(view.columnWidth(5), 120);
    EXPECT_NEAR(view.columnWidth(4), 300, 30);
}

// The Time cell holds six integer digits of seconds and the date and time of day, the Warning
// cell the longest warning the capture writes, whole (the cell keeps a 12-pixel margin), at the
// application's font and at a larger list font, also after a narrower width was stored.
TEST_F(CaptureListViewTest, TimeAndWarningColumnsFitTheirWidestTexts) {
    QFont large = QApplication::font();
    large.setPointSizeF(large.pointSizeF() * 1.5);
    for (const QFont& font : {QApplication::font(), large}) {
        view.setFont(font);
        view.SetColumnWidths({0, 0, 0, 0, 0, 0, 40, 40});
        const QFontMetrics metrics(font);
        EXPECT_GE(view.columnWidth(7), metrics.horizontalAdvance(" 146537.858000000") + 12);
        EXPECT_GE(view.columnWidth(7),
                  metrics.horizontalAdvance("2026-12-16 17:59:36.123456") + 12);
        EXPECT_GE(view.columnWidth(6),
                  metrics.horizontalAdvance("Port lost: the device was closed") + 12);
    }
    view.setFont(QApplication::font());
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A list far longer than the model's window: the model never holds more than the window, the
// list's own scroll bar spans every row, and wherever the list goes (its bar, End and Home, a
// row gone to, keys paging across the window's edge) the rows on screen are the list's rows
// there, in rows of the whole list.
class LongList : public CaptureListViewTest {
  protected:
    LongList() {
        view.Model().SetWindowRows(100);
        view.Rows().OnExpertMode();
        view.show();
        for (int i = 0; i < 1000; ++i) {
            doc.AddCapturedRecord(MakeRecord(1, event::kRxChar, Bytes("r" + std::to_string(i)), i));
        }
        Update();
    }
    // Every record captured so far becomes rows.
    void Update() {
        while (view.Rows().RowCount() < doc.allRecords.size()) {
            view.Rows().OnUpdate();
        }
        QApplication::processEvents();
    }
    // The list row at the top of the viewport, and the Data cell painted there.
    [[nodiscard]] std::size_t Top() const {
        return view.RowOffset() + static_cast<std::size_t>(view.rowAt(0));
    }
    [[nodiscard]] std::string TopText() {
        return view.Model().index(view.rowAt(0), rowCells::kText).data().toString().toStdString();
    }
};

TEST_F(LongList, TheModelHoldsAWindowAndTheBarSpansTheWholeList) {
    QAbstractItemModelTester tester(&view.Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    EXPECT_EQ(view.Model().rowCount(), 100);
    EXPECT_EQ(view.ListRowCount(), 1000u);
    const QScrollBar& bar = *view.ListScrollBar();
    const int perPage = view.viewport()->height() / view.rowHeight(0);
    EXPECT_EQ(bar.maximum(), 1000 - perPage);
    // Following new rows: the last row is at the bottom, the window at the list's end.
    EXPECT_TRUE(view.FollowsNewRows());
    EXPECT_EQ(
        view.RowOffset() + static_cast<std::size_t>(view.rowAt(view.viewport()->height() - 1)),
        999u);
    for (int i = 0; i < 300; ++i) {
        doc.AddCapturedRecord(MakeRecord(1, event::kRxChar, Bytes("s" + std::to_string(i)), i));
    }
    Update();
    EXPECT_LE(view.Model().rowCount(), 100);
    EXPECT_EQ(
        view.RowOffset() + static_cast<std::size_t>(view.rowAt(view.viewport()->height() - 1)),
        1299u);
    EXPECT_EQ(bar.maximum(), 1300 - perPage);
}

TEST_F(LongList, EveryPlaceOfTheListIsReachedInRowsOfTheWholeList) {
    QScrollBar& bar = *view.ListScrollBar();
    bar.setValue(500);  // dragged to the middle
    EXPECT_EQ(Top(), 500u);
    EXPECT_EQ(TopText(), "r500");
    bar.setValue(3);
    EXPECT_EQ(Top(), 3u);
    EXPECT_EQ(TopText(), "r3");

    view.GoToRow(777, QAbstractItemView::PositionAtTop);
    EXPECT_EQ(view.CurrentRow(), std::optional<std::size_t>(777));
    EXPECT_EQ(view.SelectedRows(), (std::vector<std::size_t>{777}));
    EXPECT_EQ(Top(), 777u);
    EXPECT_EQ(bar.value(), 777);

    view.setFocus();
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.CurrentRow(), std::optional<std::size_t>(0));
    EXPECT_EQ(Top(), 0u);
    // Paging down across the window's edge goes on a page at a time.
    std::size_t previous = 0;
    for (int i = 0; i < 20; ++i) {
        QTest::keyClick(&view, Qt::Key_PageDown);
        const std::size_t now = *view.CurrentRow();
        EXPECT_GT(now, previous);
        EXPECT_LT(now, previous + 30);
        previous = now;
    }
    EXPECT_GT(previous, 100u);
    EXPECT_EQ(view.Model().index(view.currentIndex().row(), rowCells::kText).data().toString(),
              QString::fromStdString("r" + std::to_string(previous)));
    QTest::keyClick(&view, Qt::Key_End);
    EXPECT_EQ(view.CurrentRow(), std::optional<std::size_t>(999));
    EXPECT_TRUE(view.FollowsNewRows());
}

// A selection stays selected where the window moves on over it, and is told in rows of the list.
TEST_F(LongList, ASelectionStaysWhileTheWindowMoves) {
    view.GoToRow(80, QAbstractItemView::PositionAtTop);
    view.selectionModel()->select(
        QItemSelection(view.Model().index(static_cast<int>(80 - view.RowOffset()), 0),
                       view.Model().index(static_cast<int>(85 - view.RowOffset()), 7)),
        QItemSelectionModel::ClearAndSelect);
    const std::size_t before = view.RowOffset();
    view.ListScrollBar()->setValue(130);
    EXPECT_NE(view.RowOffset(), before);
    EXPECT_EQ(Top(), 130u);
    EXPECT_EQ(view.SelectedRows(), (std::vector<std::size_t>{80, 81, 82, 83, 84, 85}));
    EXPECT_EQ(view.CurrentRow(), std::optional<std::size_t>(80));
}

}  // namespace
}  // namespace korvane
