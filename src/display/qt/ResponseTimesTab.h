#pragma once

#include <optional>
#include <span>
#include <vector>

#include "Histogram.h"
#include "Percentiles.h"
#include "PlotTab.h"
#include "ResponseTimeSeries.h"

class QComboBox;

namespace korvane {

class FunctionChoice;

// "Response times": a histogram of the chosen unit and function's response times in
// milliseconds (or every function's), its bins on a linear or a logarithmic scale, with the
// 50th, 95th and 99th percentiles and the most as lines across it. A bin under the pointer tells
// its range and count; clicking it goes to its first transaction's request.
class ResponseTimesTab final : public PlotTab {
    Q_OBJECT
  public:
    ResponseTimesTab(const FrameRows& rows, QWidget* parent);

    void Draw(const PlotFrames& data) override;
    [[nodiscard]] std::string Csv() const override;

    [[nodiscard]] FunctionChoice& Functions() const { return *functions_; }
    [[nodiscard]] QComboBox& Scale() const { return *scale_; }
    // What is drawn: none without response times.
    [[nodiscard]] const std::optional<Histogram>& Bins() const { return histogram_; }
    [[nodiscard]] const std::optional<Percentiles>& Ranks() const { return percentiles_; }

  private:
    void Forget() override;
    [[nodiscard]] std::optional<struct PlotHit> HitAt(QPointF position) const;

    FunctionChoice* functions_;
    QComboBox* scale_;
    std::int64_t frequency_ = 1;
    std::vector<ResponseTimePoint> all_;
    std::span<const ResponseTimePoint> points_;
    std::optional<Histogram> histogram_;
    std::optional<Percentiles> percentiles_;
};

}  // namespace korvane
