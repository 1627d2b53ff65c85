/*
 * Keeps a window on time, a start tick and a span, and maps it to pixels and back for painting,
 * panning, zooming and hit-testing. Each change of the window goes through one placing step that
 * holds the span in range and asks for a repaint. A paint first has the timeline reduce the window
 * to pixel columns, then draws ruler, lanes and joins from that one result. Two modes, showing the
 * whole capture and following its end, move the window again whenever the timeline grows; user
 * input moves it and then settles which mode goes on. The timeline is borrowed, so it must be
 * replaced or cleared here before it is destroyed.
 */
#include "TimelineView.h"

#include <QDateTime>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QToolTip>
#include <QWheelEvent>
#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "TimelineColours.h"
#include "TimelineRuler.h"

namespace korvane {

namespace {

constexpr int kTickStrip = 7;       // pixels above a lane's boxes for its ticks
constexpr int kLaneGap = 16;        // between the lanes, where joins cross
constexpr int kDragPixels = 4;      // a press that moves less is a click
constexpr double kWheelStep = 0.8;  // the span times this a notch of the wheel in
const QColor kBackground(0xfafafa);
const QColor kLaneBackground(0xeef1f4);
const QColor kGrid(0xdde2e8);
const QColor kJoin(0x505860);
const QColor kLabel(0x303030);

}  // namespace

// The font is measured first, since the minimum height uses the ruler's. That minimum leaves the
// plot 54 pixels, of which LaneArea gives each lane 10. Strong focus lets the view take Home and
// End after a click or Tab. As an opaque widget it gets no background erased by Qt, so Paint must
// cover the whole rectangle itself.
TimelineView::TimelineView(QWidget* parent) : QWidget(parent) {
    Measure();
    setMouseTracking(false);
    setFocusPolicy(Qt::StrongFocus);
    setMinimumHeight(RulerHeight() + 2 * (kTickStrip + 12) + kLaneGap);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

// Both values are stored before Refresh, which places the view by the new timeline's extent. If
// the view neither shows the whole nor follows the end, its start and span stay as they were, even
// for another timeline.
void TimelineView::SetTimeline(const Timeline* timeline, std::optional<std::int64_t> origin) {
    timeline_ = timeline;
    origin_ = origin;
    Refresh();
}

void TimelineView::SetWallClock(const std::optional<WallClock>& clock) {
    clock_ = clock;
    update();
}

// "COM0000" stands for the widest port label, with room for the margins PaintLane leaves around
// it; "DD" stands for a byte in two hex digits. All layout follows from these three sizes, so they
// have to be measured again whenever the font changes.
void TimelineView::Measure() {
    labelWidth_ = fontMetrics().horizontalAdvance("COM0000") + 12;
    rulerHeight_ = fontMetrics().height() + 10;
    byteWidth_ = fontMetrics().horizontalAdvance("DD") + 4;
}

void TimelineView::changeEvent(QEvent* event) {
    if (event->type() == QEvent::FontChange) {
        Measure();
    }
    QWidget::changeEvent(event);
}

// What is left of the ruler and the label column. Width and height are at least 1 even in a tiny
// widget, because XOf, TicksAt and others divide by the width or scale by it.
QRect TimelineView::PlotArea() const {
    const int left = LabelWidth();
    const int top = RulerHeight();
    return {left, top, std::max(1, width() - left), std::max(1, height() - top)};
}

// Each lane has its tick strip above it, with the gap between the two. In a plot 200 high the
// bands share 200 - 14 - 16 - 4 = 166, so each is 83: lane 0 starts at 7 and lane 1 at 113, ending
// on row 195. The 4 rows left below take the bracket that PaintJoins draws under the lower lane.
QRect TimelineView::LaneArea(int lane) const {
    const QRect plot = PlotArea();
    const int bands = std::max(2, plot.height() - 2 * kTickStrip - kLaneGap - 4);
    const int band = bands / 2;
    const int top = plot.top() + kTickStrip + lane * (band + kLaneGap + kTickStrip);
    return {plot.left(), top, plot.width(), band};
}

// With the start at 2000, a span of 1000 and a plot 500 wide, tick 2100 lies 50 pixels in. The
// start is subtracted as an integer, before the conversion to double, so large tick values lose no
// precision. Times outside the view give pixels outside the plot; callers clip.
double TimelineView::XOf(std::int64_t ticks) const {
    const QRect plot = PlotArea();
    return plot.left() + static_cast<double>(ticks - t0_) * plot.width() /
                             static_cast<double>(std::max<std::int64_t>(1, span_));
}

// The inverse of XOf: in its example, 50 pixels in gives 2100 again. Floor, not a plain cast,
// makes positions left of the plot round to the earlier tick too, instead of towards the start.
std::int64_t TimelineView::TicksAt(double x) const {
    const QRect plot = PlotArea();
    return t0_ + static_cast<std::int64_t>(
                     std::floor((x - plot.left()) * static_cast<double>(span_) / plot.width()));
}

std::int64_t TimelineView::MinimumSpan() const {
    // A tick a pixel, or one byte of the faster line across the whole view.
    std::int64_t span = PlotArea().width();
    if (timeline_ != nullptr) {
        // Zero means no lane has given a character time yet; lanes that report none are passed
        // over. With 800 pixels and character times of 10,000 and 50,000 ticks the least span is
        // 10,000.
        std::int64_t character = 0;
        for (int lane = 0; lane < Timeline::kLaneCount; ++lane) {
            const std::int64_t ticks = timeline_->Lane(lane).CharacterTicks();
            if (ticks > 0 && (character == 0 || ticks < character)) {
                character = ticks;
            }
        }
        span = std::max(span, character);
    }
    return span;
}

// Adds a twenty-fifth of the length, half on each side: a capture from 1000 to 11,000 gives a span
// of 10,400 starting at 800. A capture shorter than the least span is centred in that span
// instead.
std::pair<std::int64_t, std::int64_t> TimelineView::WholeView() const {
    const auto extent = timeline_ != nullptr ? timeline_->Extent() : std::nullopt;
    if (!extent) {
        return {0, MinimumSpan()};
    }
    const std::int64_t length = extent->second - extent->first;
    const std::int64_t span = std::max(MinimumSpan(), length + length / 25);
    return {extent->first - (span - length) / 2, span};
}

// Zooming out stops at twice the whole view. WholeView is never narrower than MinimumSpan, so this
// is never below it either, which std::clamp requires of its bounds.
std::int64_t TimelineView::MaximumSpan() const {
    return std::max(MinimumSpan(), WholeView().second * 2);
}

// Only the span is limited; the start is taken as given, so the view can be panned past either end
// of the capture. A start worked out from a span that gets clamped here would be off, so callers
// that change the zoom should limit the span first. The modes are left to the caller.
void TimelineView::Place(std::int64_t start, std::int64_t span) {
    span_ = std::clamp(span, MinimumSpan(), MaximumSpan());
    t0_ = start;
    update();
}

// Leaves the whole-capture mode, or the next Refresh would undo the view set here. Following the
// end is not changed: if it is on, the next Refresh keeps the span but moves the start.
void TimelineView::SetView(std::int64_t start, std::int64_t span) {
    whole_ = false;
    Place(start, span);
}

void TimelineView::ShowWhole() {
    whole_ = true;
    const auto [start, span] = WholeView();
    Place(start, span);
}

void TimelineView::CentreOn(std::int64_t ticks) {
    // Following the newest data goes on as the list's does: the row goes by as rows come.
    whole_ = false;
    Place(ticks - span_ / 2, span_);
}

// Two flags are kept: what was asked for, and whether the view follows just now. Moved can switch
// the second off and on again as the user pans, without losing the first.
void TimelineView::SetFollowEnd(bool follow) {
    followWanted_ = follow;
    follow_ = follow;
    Refresh();
}

// Must run after Place, as it tests the new right edge. With data ending at 10,000 and a span of
// 900, a start of 9000 reaches 9900 and stops following; panning on to 9100 reaches the end and
// takes it up again, if it was asked for.
void TimelineView::Moved() {
    whole_ = false;
    const auto extent = timeline_ != nullptr ? timeline_->Extent() : std::nullopt;
    follow_ = followWanted_ && extent && t0_ + span_ >= extent->second;
}

// The whole-capture mode comes first, so following has no effect until that mode is left. With
// neither, the view stays in place and is only redrawn, as new boxes may fall inside it.
void TimelineView::Refresh() {
    if (whole_) {
        const auto [start, span] = WholeView();
        Place(start, span);
        return;
    }
    const auto extent = timeline_ != nullptr ? timeline_->Extent() : std::nullopt;
    // With data ending at 10,000 and a span of 1000 the view starts at 9020, so its right edge
    // lies 20 ticks past the newest data.
    if (follow_ && extent) {
        // The newest data a little in from the right edge.
        Place(extent->second - span_ + span_ / 50, span_);
        return;
    }
    update();
}

void TimelineView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    Paint(painter);
}

void TimelineView::Paint(QPainter& painter) {
    painter.fillRect(rect(), kBackground);
    const QRect plot = PlotArea();
    painter.setPen(kLabel);
    if (timeline_ == nullptr || !timeline_->Extent()) {
        painter.drawText(plot, Qt::AlignCenter, "No records yet");
        return;
    }
    // Fills the columns that PaintLane and PaintJoins read, so it has to come before both and for
    // the same start, span and width. The ruler goes first because its grid lines run the full
    // height and the lanes' images then cover them, leaving them visible only around the lanes.
    timeline_->Columns(t0_, t0_ + span_, plot.width(), columns_);
    PaintRuler(painter, plot);
    for (int lane = 0; lane < Timeline::kLaneCount; ++lane) {
        PaintLane(painter, lane);
    }
    PaintJoins(painter);
}

void TimelineView::PaintRuler(QPainter& painter, const QRect& plot) {
    const std::vector<RulerTick> ticks = RulerTicks(
        t0_, t0_ + span_, plot.width(), timeline_->Frequency(), origin_.value_or(0), clock_);
    const int bottom = RulerHeight() - 2;
    painter.setPen(kGrid);
    painter.drawLine(plot.left(), bottom, plot.right(), bottom);
    const QFontMetrics metrics = fontMetrics();
    int labelEnd = std::numeric_limits<int>::min();  // where the last label drawn ends
    for (const RulerTick& tick : ticks) {
        const int x = static_cast<int>(std::lround(XOf(tick.ticks)));
        painter.setPen(kGrid);
        painter.drawLine(x, bottom, x, height());
        painter.setPen(kLabel);
        painter.drawLine(x, bottom - 4, x, bottom);
        // A label that would run into the one before (the date before the first time of day)
        // is left out; its tick stays.
        const QString label = QString::fromStdString(tick.label);
        // A label drawn at x = 100 and 60 wide ends at 163, so the next needs x above 168. The
        // starting value of labelEnd lets the first label through always.
        if (x + 3 > labelEnd + 8) {
            painter.drawText(x + 3, bottom - 5 - metrics.descent(), label);
            labelEnd = x + 3 + metrics.horizontalAdvance(label);
        }
    }
}

// Limits the pixels before the cast to int, since at a close zoom the far end of a long box can be
// beyond what an int holds. The limits lie just outside the area on purpose: a box cut off by the
// view then has its edge out of sight. A box from 10.3 to 10.6 covers column 10 alone.
std::pair<int, int> TimelineView::BoxColumns(const ShownBox& box, const QRect& area) const {
    const double left = std::max(XOf(box.start), static_cast<double>(area.left() - 1));
    const double right = std::min(XOf(box.end), static_cast<double>(area.right() + 2));
    const int x0 = static_cast<int>(std::floor(left));
    return {x0, std::max(x0 + 1, static_cast<int>(std::ceil(right)))};
}

void TimelineView::PaintLane(QPainter& painter, int lane) {
    const QRect area = LaneArea(lane);
    const LaneColumns& shown = columns_.lanes.at(static_cast<std::size_t>(lane));
    // The lane's background with its columns of too many boxes, made pixel by pixel (thousands
    // of one-pixel fills would take a painter far longer): a pale bar of the worst category
    // among them, and as much of it as the line was busy in full colour from the bottom up.
    const double columnTicks =
        static_cast<double>(span_) / static_cast<double>(std::max(1, columns_.columns));
    // Both lanes have the same size, so one image serves them in turn and is made again only after
    // a resize. It still holds the lane drawn before, hence the fill below.
    if (strip_.size() != area.size()) {
        strip_ = QImage(area.size(), QImage::Format_RGB32);
    }
    strip_.fill(kLaneBackground);
    const int rows = area.height();
    // Taken after any reallocation above; the pointer holds only while strip_ is neither resized
    // nor replaced. The stride counts pixels, not bytes, because rows are stepped through as QRgb.
    auto* pixels = reinterpret_cast<QRgb*>(strip_.bits());
    const auto stride = static_cast<std::size_t>(strip_.bytesPerLine()) / sizeof(QRgb);
    for (const ColumnSummary& summary : shown.summaries) {
        // The writes below go through a raw pointer with no bounds check, so a column outside the
        // image must be dropped here.
        if (summary.column < 0 || summary.column >= strip_.width()) {
            continue;
        }
        const QColor colour = CategoryColour(WorstCategory(summary.totals.counts));
        const QRgb solid = colour.rgb();
        // A third of the colour over the lane's background.
        const QRgb pale = qRgb((qRed(solid) + 2 * kLaneBackground.red()) / 3,
                               (qGreen(solid) + 2 * kLaneBackground.green()) / 3,
                               (qBlue(solid) + 2 * kLaneBackground.blue()) / 3);
        // With 2000 ticks to a column, 500 busy ones give 0.25, or the lowest 20 of 80 rows in
        // full colour. Busy time above a column's worth counts as full, and a nearly idle column
        // still shows two rows.
        const double busy = std::min(
            1.0, static_cast<double>(summary.totals.lineTicks) / std::max(1.0, columnTicks));
        const int tall = std::clamp(static_cast<int>(std::lround(busy * rows)), 2, rows);
        QRgb* pixel = pixels + summary.column;
        for (int y = 0; y < rows; ++y, pixel += stride) {
            *pixel = y >= rows - tall ? solid : pale;
        }
    }
    // The boxes' fills, each with an edge a pixel wide when it has room.
    std::array<QColor, kBoxCategoryCount> fills;
    std::array<QColor, kBoxCategoryCount> edges;
    for (std::size_t category = 0; category < kBoxCategoryCount; ++category) {
        fills[category] = CategoryColour(static_cast<BoxCategory>(category));
        edges[category] = fills[category].darker(140);
    }
    for (const ShownBox& box : shown.boxes) {
        const auto [x0, x1] = BoxColumns(box, area);
        const QRgb fill = fills[static_cast<std::size_t>(box.category)].rgb();
        const QRgb edge = edges[static_cast<std::size_t>(box.category)].rgb();
        // Four pixels leave at least two of fill between the edges; narrower boxes are fill alone,
        // so their category's colour stays visible.
        const bool edged = x1 - x0 >= 4;
        // First and last are the box's true columns, from and to the part inside the image. A box
        // that began before the view has first = -1: the loop starts at 0, never meets it, and
        // draws no left edge, so the box is seen to go on.
        const int first = x0 - area.left();
        const int last = x1 - area.left() - 1;
        const int from = std::max(0, first);
        const int to = std::min(last, strip_.width() - 1);
        for (int y = 0; y < rows; ++y) {
            QRgb* row = pixels + static_cast<std::size_t>(y) * stride;
            const bool edgeRow = edged && (y == 0 || y == rows - 1);
            for (int x = from; x <= to; ++x) {
                row[x] = edgeRow || (edged && (x == first || x == last)) ? edge : fill;
            }
        }
    }
    // The image covers the lane's whole area, so the bytes and ticks have to be drawn after it.
    painter.drawImage(area.topLeft(), strip_);
    // The label: the lane's port.
    const std::int32_t port = timeline_->LanePort(lane).number;
    painter.setPen(kLabel);
    painter.drawText(QRect(4, area.top(), LabelWidth() - 8, area.height()),
                     Qt::AlignVCenter | Qt::AlignLeft,
                     port != 0 ? QString("COM%1").arg(port) : QString("-"));
    // The clip keeps bytes and ticks of this lane out of the labels and the other lane. It must be
    // restored at the end, or the next lane's image and label would be cut off by it.
    painter.save();
    painter.setClipRect(
        QRect(area.left(), area.top() - kTickStrip, area.width(), area.height() + kTickStrip));
    // The bytes of the boxes that have room for them.
    const int byteText = byteWidth_;
    for (const ShownBox& box : shown.boxes) {
        if (!box.bytes.empty() && box.byteCount > 0) {
            // The room for one byte comes from the box's full width, not its visible part: 8 bytes
            // over 200 pixels have 25 each, so they keep their places as the box slides out of
            // view. When that is too narrow for the text, the box shows no bytes at all.
            const double slot = (XOf(box.end) - XOf(box.start)) / box.byteCount;
            if (slot < byteText) {
                continue;
            }
            painter.setPen(box.category == BoxCategory::Sound ? Qt::black : Qt::white);
            // The box may carry fewer bytes than its count; those it has are drawn in their own
            // places and the rest of the box stays plain.
            for (std::size_t i = 0; i < box.bytes.size() && i < box.byteCount; ++i) {
                const double at = XOf(box.start) + slot * static_cast<double>(i);
                if (at + slot < area.left() || at > area.right()) {
                    continue;
                }
                painter.drawText(QRectF(at, area.top(), slot, area.height()), Qt::AlignCenter,
                                 QString("%1").arg(box.bytes[i], 2, 16, QChar('0')).toUpper());
                // A line before each byte but the first, where the box's own edge already stands.
                if (i > 0) {
                    painter.fillRect(QRectF(at, area.top() + 2, 1, area.height() - 4),
                                     edges[static_cast<std::size_t>(box.category)]);
                }
            }
        }
    }
    // The ticks: line errors across the lane, modem changes and marks above it.
    for (const ShownTick& tick : shown.ticks) {
        const int x = area.left() + tick.column;
        painter.setPen(QPen(TickColour(tick.kind), tick.kind == TickKind::Mark ? 2 : 1));
        switch (tick.kind) {
            case TickKind::LineError:
                painter.drawLine(x, area.top() - kTickStrip, x, area.bottom());
                break;
            case TickKind::ModemChange:
                painter.drawLine(x, area.top() - kTickStrip, x, area.top() - 1);
                break;
            case TickKind::Mark: {
                QPainterPath flag;
                flag.moveTo(x - 4, area.top() - kTickStrip);
                flag.lineTo(x + 4, area.top() - kTickStrip);
                flag.lineTo(x, area.top() - 1);
                flag.closeSubpath();
                painter.fillPath(flag, TickColour(tick.kind));
                break;
            }
        }
    }
    painter.restore();
}

void TimelineView::PaintJoins(QPainter& painter) {
    painter.setPen(QPen(kJoin, 1));
    painter.setClipRect(PlotArea());
    for (int lane = 0; lane < Timeline::kLaneCount; ++lane) {
        for (const ShownBox& box : columns_.lanes.at(static_cast<std::size_t>(lane)).boxes) {
            if (!box.partner) {
                continue;
            }
            const TimelineBox& partner = timeline_->Box(*box.partner);
            // Judged by the partner's start alone, with the view's end excluded: a partner
            // starting exactly at t0_ + span_ is out of view.
            const bool partnerInView = partner.start >= t0_ && partner.start < t0_ + span_;
            // Each join once: from the earlier box, or from this one when the other is out of
            // view.
            if (partnerInView && (partner.start < box.start ||
                                  (partner.start == box.start && box.partner->lane < lane))) {
                continue;
            }
            // The join runs from the end of the earlier box to the start of the later one: for 100
            // to 200 in lane 0 and 350 to 400 in lane 1, from 200 under lane 0 to 350 above lane
            // 1. On equal starts this box counts as the earlier, which agrees with the test above,
            // where the lower lane draws the join.
            const bool earlier = box.start <= partner.start;
            const std::int64_t fromTicks = earlier ? box.end : timeline_->End(*box.partner);
            const std::int64_t toTicks = earlier ? partner.start : box.start;
            const int fromLane = earlier ? lane : box.partner->lane;
            const int toLane = earlier ? box.partner->lane : lane;
            const QRect from = LaneArea(fromLane);
            const QRect to = LaneArea(toLane);
            const double x0 = XOf(fromTicks);
            const double x1 = XOf(toTicks);
            if (fromLane == toLane) {
                // A bracket under the lane.
                const double y = from.bottom() + 4;
                painter.drawLine(QPointF(x0, from.bottom() + 1), QPointF(x0, y));
                painter.drawLine(QPointF(x0, y), QPointF(x1, y));
                painter.drawLine(QPointF(x1, y), QPointF(x1, from.bottom() + 1));
                continue;
            }
            const int y0 = fromLane < toLane ? from.bottom() + 1 : from.top() - 1;
            const int y1 = fromLane < toLane ? to.top() - 1 : to.bottom() + 1;
            painter.drawLine(static_cast<int>(std::lround(x0)), y0,
                             static_cast<int>(std::lround(x1)), y1);
        }
    }
}

void TimelineView::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    if (delta == 0 || timeline_ == nullptr) {
        event->ignore();
        return;
    }
    const double x = event->position().x();
    // Read before Place changes the mapping from pixels to time.
    const std::int64_t under = TicksAt(x);
    // Qt reports 120 for one notch, so a span of 1000 becomes 800 one notch in and 1250 one notch
    // out. Smaller steps, as touchpads send, zoom in proportion. The limits are applied while the
    // value is still a double, so a large turn cannot overflow the cast.
    const double factor = std::pow(kWheelStep, delta / 120.0);
    const auto span = static_cast<std::int64_t>(std::clamp(static_cast<double>(span_) * factor,
                                                           static_cast<double>(MinimumSpan()),
                                                           static_cast<double>(MaximumSpan())));
    // The time under the mouse stays under it.
    const QRect plot = PlotArea();
    // With the mouse a quarter of the way across, a span going from 1000 to 800 moves the start on
    // by 50: the time under it was 250 in and is now 200 in, still a quarter. This needs the span
    // already limited, or the view would drift when turning the wheel at either end of the zoom.
    const double share = (x - plot.left()) / plot.width();
    whole_ = false;
    Place(under - static_cast<std::int64_t>(std::llround(share * static_cast<double>(span))), span);
    Moved();
    event->accept();
}

// Remembers the view's start along with the point, so that each move is reckoned from the press
// and rounding does not add up over a drag.
void TimelineView::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        pressedAt_ = event->position().toPoint();
        pressedStart_ = t0_;
        dragged_ = false;
    }
    QWidget::mousePressEvent(event);
}

void TimelineView::mouseMoveEvent(QMouseEvent* event) {
    if (!pressedAt_) {
        return;
    }
    const int dx = event->position().toPoint().x() - pressedAt_->x();
    // The threshold holds only until the drag begins; after that, coming back near the press point
    // still moves the view.
    if (!dragged_ && std::abs(dx) < kDragPixels) {
        return;
    }
    dragged_ = true;
    setCursor(Qt::ClosedHandCursor);
    whole_ = false;
    // Dragging right shows earlier times: 40 pixels at a span of 1000 over 500 pixels put the
    // start 80 ticks before where it was at the press.
    const double ticks = static_cast<double>(dx) * static_cast<double>(span_) / PlotArea().width();
    Place(pressedStart_ - static_cast<std::int64_t>(std::llround(ticks)), span_);
    Moved();
}

void TimelineView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !pressedAt_) {
        return;
    }
    // The press is copied and cleared before the signal goes out, so a slot that acts on this view
    // finds no press pending. The box is looked up where the button went down, not where it came
    // up.
    const bool click = !dragged_;
    const QPoint at = *pressedAt_;
    pressedAt_.reset();
    dragged_ = false;
    unsetCursor();
    if (click) {
        if (const std::optional<BoxRef> box = BoxUnder(at)) {
            emit BoxClicked(box->lane, timeline_->Box(*box).item);
        }
    }
}

// The base class is not called because its default treats a double-click as another press, and the
// release that follows would then count as a second click. The first click of the pair has already
// been sent as BoxClicked if it hit a box.
void TimelineView::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        ShowWhole();
    }
}

void TimelineView::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Home:
            ShowWhole();
            return;
        case Qt::Key_End:
            // Whole-capture mode has to go too, since Refresh looks at it first. What SetFollowEnd
            // asked for is left alone, so the next pan or zoom decides by that whether following
            // goes on.
            follow_ = true;
            whole_ = false;
            Refresh();
            return;
        default:
            QWidget::keyPressEvent(event);
    }
}

// A lane answers for its tick strip and the upper half of the gap below it. In the plot of 200
// rows lane 0 takes rows 0 to 97 and lane 1 begins at 106; the rows between belong to neither.
std::optional<int> TimelineView::LaneAt(int y) const {
    for (int lane = 0; lane < Timeline::kLaneCount; ++lane) {
        const QRect area = LaneArea(lane);
        if (y >= area.top() - kTickStrip && y <= area.bottom() + kLaneGap / 2) {
            return lane;
        }
    }
    return std::nullopt;
}

std::optional<BoxRef> TimelineView::BoxUnder(QPoint point) const {
    if (timeline_ == nullptr || point.x() < PlotArea().left()) {
        return std::nullopt;
    }
    const std::optional<int> lane = LaneAt(point.y());
    if (!lane) {
        return std::nullopt;
    }
    // Within a pixel's worth of time either side.
    const std::int64_t pixel = std::max<std::int64_t>(1, span_ / PlotArea().width());
    return timeline_->BoxAt(*lane, TicksAt(point.x() + 0.5), pixel);
}

// Needs a timeline; ToolTipAt calls it only once a box is found. A clock that gives no time for
// these ticks falls back to seconds from the origin: at 10,000,000 ticks a second with origin
// 5,000,000, tick 20,000,000 reads 1.500000 s. Without a usable frequency the text is empty, which
// avoids the division.
QString TimelineView::TimeText(std::int64_t ticks) const {
    const std::int64_t frequency = timeline_->Frequency();
    if (clock_) {
        if (const auto nanoseconds = clock_->UnixNanosecondsAt(ticks, frequency)) {
            const QDateTime when = QDateTime::fromMSecsSinceEpoch(*nanoseconds / 1'000'000);
            return when.toString("yyyy-MM-dd HH:mm:ss.zzz");
        }
    }
    if (frequency <= 0) {
        return {};
    }
    return QString("%1 s").arg(
        static_cast<double>(ticks - origin_.value_or(0)) / static_cast<double>(frequency), 0, 'f',
        6);
}

QString TimelineView::ToolTipAt(QPoint point) const {
    const std::optional<BoxRef> ref = BoxUnder(point);
    if (!ref) {
        return {};
    }
    const TimelineBox& box = timeline_->Box(*ref);
    const bool frames = timeline_->BoxKind() == Timeline::Boxes::Frames;
    QString text;
    // With no lookup set, or a box whose row is hidden, the text falls back to the item's own
    // number, marked as not shown. Rows and items count from 0 inside and from 1 in the text.
    const std::optional<std::size_t> row = rowOf_ ? rowOf_(box.item) : std::nullopt;
    text +=
        row ? QString("Row %1").arg(*row + 1)
            : QString(frames ? "Frame %1 (not shown)" : "Record %1 (not shown)").arg(box.item + 1);
    const std::int32_t port = timeline_->LanePort(ref->lane).number;
    text += QString(", COM%1\n").arg(port);
    text += TimeText(box.start) + "\n";
    text += QString(box.byteCount == 1 ? "%1 byte\n" : "%1 bytes\n").arg(box.byteCount);
    text += QString::fromUtf8(
        CategoryName(timeline_->Lane(ref->lane).Category(ref->index)).data(),
        static_cast<qsizetype>(
            CategoryName(timeline_->Lane(ref->lane).Category(ref->index)).size()));
    return text;
}

bool TimelineView::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        // An empty text means no box is there; hiding then removes the tip of a box the mouse has
        // left.
        const QString text = ToolTipAt(help->pos());
        if (text.isEmpty()) {
            QToolTip::hideText();
            event->ignore();
        } else {
            QToolTip::showText(help->globalPos(), text, this);
        }
        return true;
    }
    return QWidget::event(event);
}

}  // namespace korvane
