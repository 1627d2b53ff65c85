#pragma once

#include <QTimer>
#include <QWidget>
#include <array>
#include <cstdint>
#include <memory>

#include "PlotView.h"

class QPlainTextEdit;
class QPushButton;
class QTabWidget;

namespace korvane {

class CKorvaneApp;
class FramesListView;
class LineLoadTab;
class OverTimeTab;
class PlotTab;
class RegistersTab;
class ResponseTimesTab;
struct PlotFrames;

// View > Statistics: a window beside the main one with the frames' statistics as a table and
// as plots (response times, response times over the capture, line load, register values), of
// the frames view's rows shown. It reads them when opened, when Refresh is pressed and, while it
// is shown and the frames change (a live capture), every second (less often where reading them
// takes more than a tenth of that); only the tab shown is drawn.
// Clicking a plot's point asks for its frame's row; each plot exports as PNG, SVG or its data as
// CSV, written whole or not at all.
class StatisticsWindow final : public QWidget {
    Q_OBJECT
  public:
    static constexpr int kRefreshPeriodMs = 1000;

    StatisticsWindow(CKorvaneApp& app, FramesListView& frames, QWidget* parent);
    ~StatisticsWindow() override;

    // Reads the frames view's rows and draws the tab shown.
    void Refresh();
    // Writes the plot shown (or its data) to `path`; false (and the user is told why, naming the
    // file) when it could not be written, the file that was there left as it was.
    bool Export(PlotExport how, const QString& path);

    [[nodiscard]] QTabWidget& Tabs() const { return *tabs_; }
    [[nodiscard]] QPlainTextEdit& Table() const { return *table_; }
    [[nodiscard]] ResponseTimesTab& ResponseTimes() const { return *responseTimes_; }
    [[nodiscard]] OverTimeTab& OverTime() const { return *overTime_; }
    [[nodiscard]] LineLoadTab& Load() const { return *load_; }
    [[nodiscard]] RegistersTab& Registers() const { return *registers_; }

  signals:
    // A plot's point was clicked: the frames view's row of its frame.
    void RowChosen(std::size_t row);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    [[nodiscard]] std::array<PlotTab*, 4> Plots() const;
    // The plot tab shown; none on the table.
    [[nodiscard]] PlotTab* ShownPlot() const;
    void DrawShown();
    void AskExport(PlotExport how);
    // Reads the rows again when they changed since they were read.
    void FollowCapture();

    CKorvaneApp& app_;
    FramesListView& frames_;
    std::unique_ptr<PlotFrames> data_;
    QTabWidget* tabs_;
    QPlainTextEdit* table_;
    ResponseTimesTab* responseTimes_;
    OverTimeTab* overTime_;
    LineLoadTab* load_;
    RegistersTab* registers_;
    QPushButton* exports_[3] = {};
    std::array<bool, 5> drawn_{};  // by tab: drawn since the rows were read
    // What the rows were when read: their count, version and amendments.
    std::array<std::uint64_t, 3> seen_{};
    QTimer timer_;
};

}  // namespace korvane
