#pragma once

#include <QObject>
#include <QTimer>
#include <functional>
#include <map>
#include <optional>

#include "ListControl.h"

namespace korvane {

class CListViewEx;
class CaptureTableModel;

// The row model's list control on a Qt table view, in rows of the whole list (the view shows a
// window of them and moves it where a row is wanted). While painting is off (a batch of row
// additions), the changes are gathered and announced to the view at the batch's end, once: the
// rows appended, the last row changed by a join, or a reset after a clear. The window timers are
// QTimers whose ticks go to `onTimer`.
class CaptureListControl final : public QObject, public ListControl {
    Q_OBJECT
  public:
    CaptureListControl(CListViewEx& view, CaptureTableModel& model,
                       std::function<void(int)> onTimer);

    void SetItemCount(std::size_t count, unsigned flags) override;
    void DeleteAllItems() override;
    [[nodiscard]] std::size_t ItemCount() const override { return count_; }
    [[nodiscard]] std::size_t TopIndex() const override;
    [[nodiscard]] std::size_t CountPerPage() const override;
    void EnsureVisible(std::size_t row, bool partialOk) override;
    [[nodiscard]] std::optional<std::size_t> SelectedRow() const override;
    void SelectRow(std::size_t row) override;
    void SetTopIndex(std::size_t row) override;
    void SetRedraw(bool on) override;
    void StartTimer(int id, int periodMs) override;
    void KillTimer(int id) override;
    void ShowWaitCursor(bool on) override;

  private:
    void Announce();
    void ScrollTo(std::size_t row);

    CListViewEx& view_;
    CaptureTableModel& model_;
    std::function<void(int)> onTimer_;
    std::map<int, QTimer*> timers_;
    std::size_t count_ = 0;      // what the row model said
    std::size_t announced_ = 0;  // what the view knows
    std::size_t lowestChanged_ = 0;
    bool cleared_ = false;
    bool redrawOff_ = false;
    std::optional<std::size_t> scrollTo_;
};

}  // namespace korvane
