#pragma once

#include <QChartView>
#include <QString>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>

class QLabel;

namespace korvane {

// What a plot says of the place under the pointer: the value as text, and the frames row it
// goes to when clicked (none where it is no frame's).
struct PlotHit {
    QString text;
    std::optional<std::size_t> row;
};

// How a plot is exported.
enum class PlotExport { Png, Svg, Csv };

// A chart on screen: the pointer's place shows its value in a label over the chart's corner
// (and as a tooltip), a click on a point asks for its frame's row, and its context menu exports
// the picture (PNG or SVG, as large as the view) or the data (CSV, which the plot's owner
// writes).
class PlotView final : public QChartView {
    Q_OBJECT
  public:
    // What lies at `position` (the chart's own coordinates, as QChart::mapToValue takes them).
    using Probe = std::function<std::optional<PlotHit>(QPointF position)>;

    explicit PlotView(QWidget* parent = nullptr);

    void SetProbe(Probe probe) { probe_ = std::move(probe); }
    // Shows `chart` in place of the chart shown, which goes (QChartView::setChart only lets go
    // of it).
    void Show(std::unique_ptr<QChart> chart);
    // What the pointer at `position` of the view shows; none off every point.
    [[nodiscard]] std::optional<PlotHit> HitAt(QPoint position) const;
    // The label that tells the value under the pointer.
    [[nodiscard]] const QLabel& Readout() const { return *readout_; }
    // How many columns of pixels the plot area has (at least one): what a plot of many values
    // summarises them to.
    [[nodiscard]] int PlotColumns() const;

    // The picture as a file's bytes.
    [[nodiscard]] QByteArray Png();
    [[nodiscard]] QByteArray Svg();

  signals:
    void RowChosen(std::size_t row);
    void ExportAsked(PlotExport how);

  protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

  private:
    Probe probe_;
    QLabel* readout_;  // owned by the view
};

}  // namespace korvane
