/*
 * Paints coloured stripes over a vertical scroll bar to show where notable rows lie in the list.
 * The widget is a child of the bar and follows its size through an event filter. Each paint asks
 * the source for the current overview and maps every pixel line of the groove to a range of rows,
 * so nothing is cached here. A change in the overview alone does not repaint the stripes; only the
 * bar's own value and range are listened to.
 */
#include "ScrollBarOverview.h"

#include <QEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionSlider>
#include <algorithm>

namespace korvane {

ScrollBarOverview::ScrollBarOverview(QScrollBar& bar, Source source)
    : QWidget(&bar), bar_(bar), source_(std::move(source)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // paintEvent fills only the stripes, so the bar beneath has to show through everywhere else.
    setAttribute(Qt::WA_NoSystemBackground);
    setGeometry(bar.rect());
    bar.installEventFilter(this);
    // The slider moves under the stripes: they are painted again over it.
    connect(&bar, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(&bar, &QScrollBar::rangeChanged, this, [this] { update(); });
}

QColor ScrollBarOverview::ColourOf(RowOverview::Kind kind) {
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

bool ScrollBarOverview::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &bar_ && event->type() == QEvent::Resize) {
        setGeometry(bar_.rect());
        raise();
    }
    // The resize is only observed; the event still goes on to the bar.
    return QWidget::eventFilter(watched, event);
}

void ScrollBarOverview::paintEvent(QPaintEvent*) {
    const RowOverview& overview = source_();
    const std::size_t rows = overview.RowCount();
    if (rows == 0) {
        return;
    }
    QStyleOptionSlider option;
    option.initFrom(&bar_);
    option.orientation = Qt::Vertical;
    option.minimum = bar_.minimum();
    option.maximum = bar_.maximum();
    option.sliderPosition = bar_.sliderPosition();
    option.sliderValue = bar_.value();
    option.singleStep = bar_.singleStep();
    option.pageStep = bar_.pageStep();
    option.subControls = QStyle::SC_All;
    const QRect groove = bar_.style()->subControlRect(QStyle::CC_ScrollBar, &option,
                                                      QStyle::SC_ScrollBarGroove, &bar_);
    if (groove.height() <= 0 || groove.width() <= 0) {
        return;
    }
    const int stripe = std::max(2, groove.width() / 3);
    struct Lane {
        RowOverview::Kind kind;
        int left;
    };
    // QRect::right() is the last pixel inside, hence the + 1: a groove 15 wide from 0 gives lanes
    // at 0, 5 and 10. In a very narrow groove lanes overlap, and line errors, painted last, stay
    // on top.
    const Lane lanes[] = {{RowOverview::kMark, groove.left()},
                          {RowOverview::kFaultyFrame, groove.left() + stripe},
                          {RowOverview::kLineError, groove.right() + 1 - stripe}};
    QPainter painter(this);
    const auto height = static_cast<std::size_t>(groove.height());
    // A pixel line at a time; a kind found in the rows of a line paints it, two pixels high so
    // that a single row among millions is seen.
    for (std::size_t y = 0; y < height; ++y) {
        const std::size_t first = y * rows / height;
        const std::size_t end = std::max(first + 1, (y + 1) * rows / height);
        const RowOverview::Kinds kinds = overview.KindsIn(first, end);
        if (kinds == 0) {
            continue;
        }
        // Held one pixel above the bottom so that the last line's two pixels stay inside the
        // groove.
        const int top = std::min(groove.top() + static_cast<int>(y), groove.bottom() - 1);
        for (const Lane& lane : lanes) {
            if ((kinds & RowOverview::Bit(lane.kind)) != 0) {
                painter.fillRect(lane.left, top, stripe, 2, ColourOf(lane.kind));
            }
        }
    }
}

}  // namespace korvane
