#pragma once

#include "PlotTab.h"

namespace korvane {

class LineLoad;

// "Line load": second by second, the share of each channel's capacity its frames' bytes used
// (percent, at the channel's line settings), and the frames and the frames with errors per
// second of both channels. A capture of more seconds than the chart has pixels is drawn a column
// of seconds per pixel, each its busiest second. The second under the pointer tells its
// figures; clicking it goes to its first frame.
class LineLoadTab final : public PlotTab {
    Q_OBJECT
  public:
    LineLoadTab(const FrameRows& rows, QWidget* parent);

    void Draw(const PlotFrames& data) override;
    [[nodiscard]] std::string Csv() const override;

  private:
    void Forget() override;
    [[nodiscard]] std::optional<struct PlotHit> HitAt(QPointF position) const;

    const LineLoad* load_ = nullptr;
};

}  // namespace korvane
