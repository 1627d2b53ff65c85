#pragma once

#include <span>
#include <vector>

#include "PlotTab.h"
#include "ResponseTimeSeries.h"
#include "TimeColumns.h"

namespace korvane {

class FunctionChoice;

// "Over time": the chosen unit and function's response times (or every function's) against the
// time of their requests. A point per transaction while they are few for the chart's width;
// past that a column per pixel, its band from the least to the most time and a line through its
// median, so that a slowdown shows as the band rising. A point, or a column's slowest
// transaction, tells its time and goes to its request when clicked.
class OverTimeTab final : public PlotTab {
    Q_OBJECT
  public:
    // The most points drawn one by one per column of pixels.
    static constexpr std::size_t kPointsPerColumn = 1;

    OverTimeTab(const FrameRows& rows, QWidget* parent);

    void Draw(const PlotFrames& data) override;
    [[nodiscard]] std::string Csv() const override;

    [[nodiscard]] FunctionChoice& Functions() const { return *functions_; }
    // The columns drawn; empty while every point is drawn.
    [[nodiscard]] const std::vector<TimeColumn>& Columns() const { return columns_; }
    [[nodiscard]] std::span<const ResponseTimePoint> Points() const { return points_; }

  private:
    void Forget() override;
    [[nodiscard]] std::optional<struct PlotHit> HitAt(QPointF position) const;
    [[nodiscard]] struct PlotHit HitOf(const ResponseTimePoint& point) const;

    FunctionChoice* functions_;
    std::int64_t origin_ = 0;
    std::int64_t frequency_ = 1;
    std::vector<ResponseTimePoint> all_;
    std::span<const ResponseTimePoint> points_;
    std::vector<TimeColumn> columns_;
    std::vector<std::size_t> firstOfColumn_;  // the first point of each column
};

}  // namespace korvane
