#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "CaptureTableModel.h"
#include "CommBits.h"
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
