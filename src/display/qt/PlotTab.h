#pragma once

#include <QWidget>
#include <string>

class QHBoxLayout;

namespace korvane {

class FrameRows;
class PlotView;
struct PlotFrames;

// A tab of the Statistics window: a row of choices over a chart. It draws what the window read
// of the frames (kept alive by the window until the next Draw), summarised to the chart's width.
class PlotTab : public QWidget {
    Q_OBJECT
  public:
    PlotTab(const FrameRows& rows, QWidget* parent);

    // Draws `data` with the choices made.
    virtual void Draw(const PlotFrames& data) = 0;
    // Lets go of the data drawn, which is about to go: nothing is drawn until the next Draw.
    void Release() {
        data_ = nullptr;
        Forget();
    }
    // The data drawn, as CSV (plotCsv); empty when nothing is drawn.
    [[nodiscard]] virtual std::string Csv() const = 0;

    [[nodiscard]] PlotView& View() const { return *view_; }

  protected:
    // Where a tab puts its choices, left to right.
    [[nodiscard]] QHBoxLayout& Controls() const { return *controls_; }
    // Draws again with the data last drawn, after a choice changed.
    void Redraw() {
        if (data_ != nullptr) {
            Draw(*data_);
        }
    }
    // Drops every reference into the data drawn and shows an empty chart.
    virtual void Forget() = 0;
    // Keeps `data` for Redraw; every Draw calls it first.
    void Keep(const PlotFrames& data) { data_ = &data; }
    [[nodiscard]] const FrameRows& Rows() const { return rows_; }

  private:
    const FrameRows& rows_;
    const PlotFrames* data_ = nullptr;
    PlotView* view_;
    QHBoxLayout* controls_;
};

}  // namespace korvane
