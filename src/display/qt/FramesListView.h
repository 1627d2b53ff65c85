#pragma once

#include <QTimer>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "CListViewEx.h"

namespace korvane {

class CKorvaneDoc;
class FrameRows;
class ScrollBarOverview;
class FramesTableModel;

// The frames view on screen: one row per frame of the capture with the cells of
// frameCells::kHeadings; a frame whose status tells of a fault is drawn in dark red on a pink
// background. While shown it follows the capture every 50 ms (sooner while records wait to be
// read), keeping the last row in sight while it follows new rows.
class FramesListView final : public CListViewEx {
    Q_OBJECT
  public:
    static constexpr int kRefreshPeriodMs = 50;

    explicit FramesListView(CKorvaneDoc& doc, QWidget* parent = nullptr);
    ~FramesListView() override;

    [[nodiscard]] FrameRows& Rows() { return *rows_; }
    [[nodiscard]] const FrameRows& Rows() const { return *rows_; }
    [[nodiscard]] FramesTableModel& Model() { return *model_; }

    // The counter's time while records may still come (a live capture); none once the capture
    // is complete. The window sets it.
    void SetLiveProbe(std::function<std::optional<std::int64_t>()> probe) {
        live_ = std::move(probe);
    }
    // Reads what the capture holds now and shows it; true while records wait to be read.
    bool Refresh();

    [[nodiscard]] QColor GetRowTextColour(int row) const override;
    [[nodiscard]] QColor GetRowBackColour(int row) const override;

    // Puts the selected rows on the clipboard: their cells separated by TAB, CR LF after each.
    void Copy();

  protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

  private:
    [[nodiscard]] bool IsBad(int row) const;

    std::unique_ptr<FrameRows> rows_;
    ScrollBarOverview* overview_;  // owned by the scroll bar
    FramesTableModel* model_;      // owned by this widget
    QTimer timer_;
    std::function<std::optional<std::int64_t>()> live_ = [] {
        return std::optional<std::int64_t>();
    };
};

}  // namespace korvane
