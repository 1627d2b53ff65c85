/*
 * Paints coloured stripes over a normal scroll bar to show where rows of interest lie. Each paint
 * asks the source for the overview again, maps every pixel line of the groove to a range of rows
 * and paints a lane for each kind found there. Nothing is cached, so a change in the overview
 * shows at the next repaint.
 */
#include "OverviewScrollBar.h"

#include <QPainter>
#include <QStyleOptionSlider>
#include <algorithm>

namespace korvane {

OverviewScrollBar::OverviewScrollBar(Source source, QWidget* parent)
    : QScrollBar(Qt::Vertical, parent), source_(std::move(source)) {}

QColor OverviewScrollBar::ColourOf(RowOverview::Kind kind) {
    switch (kind) {
        case RowOverview::kMark:
            return {0x1E, 0x5A, 0xDC};  // blue
        case RowOverview::kLineError:
            return {0xD0, 0x20, 0x20};  // red
        case RowOverview::kFaultyFrame:
            return {0xE0, 0x90, 0x00};  // orange
    }
    return Qt::black;
}

void OverviewScrollBar::paintEvent(QPaintEvent* event) {
    // The normal bar is painted first, so that the stripes lie on top of it.
    QScrollBar::paintEvent(event);
    const RowOverview& overview = source_();
    const std::size_t rows = overview.RowCount();
    if (rows == 0) {
        return;
    }
    QStyleOptionSlider option;
    initStyleOption(&option);
    QRect groove =
        style()->subControlRect(QStyle::CC_ScrollBar, &option, QStyle::SC_ScrollBarGroove, this);
    if (groove.height() <= 0 || groove.width() <= 0) {
        return;
    }
    // A groove 15 pixels wide gives stripes of 5, starting 0, 5 and 10 pixels from its left edge.
    const int stripe = std::max(2, groove.width() / 3);
    struct Lane {
        RowOverview::Kind kind;
        int left;
    };
    const Lane lanes[] = {{RowOverview::kMark, groove.left()},
                          {RowOverview::kFaultyFrame, groove.left() + stripe},
                          {RowOverview::kLineError, groove.right() + 1 - stripe}};
    QPainter painter(this);
    const auto height = static_cast<std::size_t>(groove.height());
    // One pixel line at a time; a kind found in the rows of a line paints it, at least two
    // pixels high so that a single row is seen.
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t first = y * rows / height;
        const std::size_t end = std::max(first + 1, (y + 1) * rows / height);
        const RowOverview::Kinds kinds = overview.KindsIn(first, end);
        if (kinds == 0) {
            continue;
        }
        for (const Lane& lane : lanes) {
            if ((kinds & RowOverview::Bit(lane.kind)) != 0) {
                // On the last line the mark moves up one pixel, so that its second pixel stays in
                // the groove.
                const int top = std::min(groove.top() + static_cast<int>(y), groove.bottom() - 1);
                painter.fillRect(lane.left, top, stripe, 2, ColourOf(lane.kind));
            }
        }
    }
}

}  // namespace korvane
