// What the full-row list paints when the selection and the focus move, seen through the paint
// events its viewport gets.
#include <gtest/gtest.h>

#include <QApplication>
#include <QPaintEvent>
#include <QStandardItemModel>

#include "CListViewEx.h"

namespace korvane {
namespace {

// Collects the regions the viewport is asked to paint.
class PaintRecorder final : public QObject {
  public:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            painted += static_cast<QPaintEvent*>(event)->region();
        }
        return false;
    }
    QRegion painted;
};

class ListPaint : public testing::Test {
  protected:
    ListPaint() : model(10, 2) {
        for (int row = 0; row < 10; ++row) {
            model.setItem(row, 0, new QStandardItem(QString::number(row)));
            model.setItem(row, 1, new QStandardItem("x"));
        }
        list.setModel(&model);
        list.setColumnWidth(0, 40);
        list.setColumnWidth(1, 40);  // the strip past the last column is wide
        list.resize(400, 300);
        list.show();
        list.setFocus(Qt::MouseFocusReason);
        QApplication::processEvents();
        list.viewport()->installEventFilter(&recorder);
    }
    // The part of a row past the last column.
    QRect Strip(int row) {
        return {100, list.rowViewportPosition(row) + 1, list.viewport()->width() - 100,
                list.rowHeight(row) - 2};
    }

    QStandardItemModel model;
    CListViewEx list;
    PaintRecorder recorder;
};

TEST_F(ListPaint, StripsOfTheRowsLeftAndReachedAreRepainted) {
    list.selectRow(2);
    QApplication::processEvents();
    recorder.painted = {};
    list.selectRow(5);  // as a click does: selection and current row move
    QApplication::processEvents();
    EXPECT_TRUE(recorder.painted.contains(Strip(2))) << "the old row keeps its highlight strip";
    EXPECT_TRUE(recorder.painted.contains(Strip(5))) << "the new row gets no highlight strip";
}

TEST_F(ListPaint, FocusedRowShowsItsFocusRectangleWhateverGaveTheFocus) {
    list.selectRow(3);
    QApplication::processEvents();
    const QImage image = list.viewport()->grab().toImage();
    const QRect strip = Strip(3);
    // The rectangle's (dotted) edge differs from the highlight inside it; another row has none.
    const auto edgeDots = [&](int row) {
        const QColor inside = image.pixelColor(Strip(row).center());
        int dots = 0;
        for (int x = strip.left(); x < strip.right(); ++x) {
            dots += image.pixelColor(x, list.rowViewportPosition(row)) != inside ? 1 : 0;
        }
        return dots;
    };
    EXPECT_GT(edgeDots(3), 0);
    EXPECT_EQ(edgeDots(6), 0);
}

}  // namespace
}  // namespace korvane
