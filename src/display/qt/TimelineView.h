#pragma once

#include <QImage>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <optional>

#include "Timeline.h"
#include "TimelineColumns.h"
#include "WallClock.h"

class QPainter;

namespace korvane {

// The timeline on screen: a lane per channel labelled with its port, the ruler along the top,
// each box coloured by its category (with its bytes' values when they have room), a column of
// too many boxes as a bar of its worst category as tall as the line was busy, a request joined
// to its response, and ticks of line errors, modem changes and marks. The wheel zooms about the
// mouse from the whole capture down to single bytes, a drag pans, a double-click or Home shows
// the whole capture, End follows its newest data; a click on a box tells of it, and hovering
// over one tells what it is. It draws only what Timeline::Columns gives for its pixel columns.
class TimelineView final : public QWidget {
    Q_OBJECT
  public:
    explicit TimelineView(QWidget* parent = nullptr);

    // What it draws (not owned; none for nothing), with the capture's first record's time that
    // the ruler counts seconds from.
    void SetTimeline(const Timeline* timeline, std::optional<std::int64_t> origin);
    // With a wall clock the ruler shows the date and time of day, else seconds.
    void SetWallClock(const std::optional<WallClock>& clock);
    // The list row of a box's item, for its tooltip.
    void SetRowOf(std::function<std::optional<std::size_t>(std::uint64_t item)> rowOf) {
        rowOf_ = std::move(rowOf);
    }
    // The timeline grew: the view keeps showing the whole capture, or its newest data while it
    // follows it, and is drawn again.
    void Refresh();

    // The whole capture, and from then on as it grows.
    void ShowWhole();
    // `ticks` in the middle, the zoom kept (while it follows the newest data, until more comes).
    void CentreOn(std::int64_t ticks);
    // Whether the right edge keeps to the newest data as the timeline grows (until the user
    // pans or zooms away from it).
    void SetFollowEnd(bool follow);
    [[nodiscard]] bool FollowsEnd() const { return follow_; }
    // What it shows: from `start`, `span` ticks (kept within the zoom's range).
    void SetView(std::int64_t start, std::int64_t span);
    [[nodiscard]] std::int64_t ViewStart() const { return t0_; }
    [[nodiscard]] std::int64_t ViewSpan() const { return span_; }

    // Where things are drawn: the area of the lanes' boxes, a lane's boxes, the pixel of a time
    // and the time of a pixel.
    [[nodiscard]] QRect PlotArea() const;
    [[nodiscard]] QRect LaneArea(int lane) const;
    [[nodiscard]] double XOf(std::int64_t ticks) const;
    [[nodiscard]] std::int64_t TicksAt(double x) const;

    // Draws the view as it is into `painter` (the widget's size).
    void Paint(QPainter& painter);

  signals:
    // A click on box `item` of `lane` (a frame's row among all frames, or a record's number).
    void BoxClicked(int lane, std::uint64_t item);

  protected:
    void paintEvent(QPaintEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    bool event(QEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    // The sizes that follow from the font, measured once for every paint.
    void Measure();
    [[nodiscard]] int LabelWidth() const { return labelWidth_; }
    [[nodiscard]] int RulerHeight() const { return rulerHeight_; }
    [[nodiscard]] std::int64_t MinimumSpan() const;
    [[nodiscard]] std::int64_t MaximumSpan() const;
    // The whole capture with a little room on either side.
    [[nodiscard]] std::pair<std::int64_t, std::int64_t> WholeView() const;
    // Keeps the view within the zoom's range.
    void Place(std::int64_t start, std::int64_t span);
    // The user moved away: following the newest data stops unless the view still reaches it.
    void Moved();
    [[nodiscard]] std::optional<int> LaneAt(int y) const;
    [[nodiscard]] std::optional<BoxRef> BoxUnder(QPoint point) const;
    [[nodiscard]] QString ToolTipAt(QPoint point) const;
    [[nodiscard]] QString TimeText(std::int64_t ticks) const;

    // The pixel columns a box covers, [first, last + 1), at least one.
    [[nodiscard]] std::pair<int, int> BoxColumns(const ShownBox& box, const QRect& area) const;
    void PaintRuler(QPainter& painter, const QRect& plot);
    void PaintLane(QPainter& painter, int lane);
    void PaintJoins(QPainter& painter);

    const Timeline* timeline_ = nullptr;
    int labelWidth_ = 0;
    int rulerHeight_ = 0;
    int byteWidth_ = 0;  // a byte's value and its margins
    std::optional<std::int64_t> origin_;
    std::optional<WallClock> clock_;
    std::function<std::optional<std::size_t>(std::uint64_t)> rowOf_;
    std::int64_t t0_ = 0;
    std::int64_t span_ = 1;
    bool whole_ = true;    // shows the whole capture as it grows
    bool follow_ = false;  // the right edge keeps to the newest data
    bool followWanted_ = false;
    std::optional<QPoint> pressedAt_;
    std::int64_t pressedStart_ = 0;
    bool dragged_ = false;
    TimelineColumns columns_;  // what the last paint drew, its room kept
    QImage strip_;             // a lane's background and summaries, its room kept
};

}  // namespace korvane
