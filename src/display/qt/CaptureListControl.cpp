#include "CaptureListControl.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

#include "CListViewEx.h"
#include "CaptureTableModel.h"

namespace korvane {

CaptureListControl::CaptureListControl(CListViewEx& view, CaptureTableModel& model,
                                       std::function<void(int)> onTimer)
    : QObject(&view), view_(view), model_(model), onTimer_(std::move(onTimer)) {}

void CaptureListControl::SetItemCount(std::size_t count, unsigned) {
    // The lowest count since the last announcement is the first row that may differ. With 10 rows
    // announced, a join that goes to 9 and then 12 leaves 9 here: row 9 is announced as changed,
    // rows 10 and 11 as appended.
    lowestChanged_ = std::min({lowestChanged_, count, count_});
    count_ = count;
    if (!redrawOff_) {
        Announce();
    }
}

void CaptureListControl::DeleteAllItems() {
    // Stays set through later SetItemCount calls of the same batch, so a clear followed by 5 new
    // rows becomes one reset to 5 rows, not a change of old rows.
    cleared_ = true;
    count_ = 0;
    lowestChanged_ = 0;
    if (!redrawOff_) {
        Announce();
    }
}

void CaptureListControl::Announce() {
    const std::size_t count = count_;
    if (cleared_) {
        model_.AnnounceReset(count);
    } else {
        // Rows are only ever appended, or the last ones taken off and added again by a join.
        const std::size_t lowest = std::min(lowestChanged_, announced_);
        if (count < announced_) {
            model_.AnnounceRemovedFrom(count);
        }
        if (const std::size_t kept = std::min(count, announced_); lowest < kept) {
            model_.AnnounceChanged(lowest, kept - 1);
        }
        model_.AnnounceAppended(count);
    }
    announced_ = count_;
    lowestChanged_ = count_;
    cleared_ = false;
    view_.ShowWholeList();
}

std::size_t CaptureListControl::TopIndex() const {
    // The bar's value, as SetTopIndex sets it: at the end of the list the view puts its last row
    // at the bottom edge, and the row cut by the top edge (what rowAt(0) gives) is above it.
    return model_.WindowOffset() +
           static_cast<std::size_t>(std::max(0, view_.verticalScrollBar()->value()));
}

std::size_t CaptureListControl::CountPerPage() const {
    // Takes the rows to be of the default height. The division rounds down, so a row cut off at
    // the bottom does not count.
    const int rowHeight = std::max(1, view_.verticalHeader()->defaultSectionSize());
    return static_cast<std::size_t>(std::max(0, view_.viewport()->height() / rowHeight));
}

void CaptureListControl::EnsureVisible(std::size_t row, bool) {
    if (redrawOff_) {
        scrollTo_ = row;  // once the view knows the row
        return;
    }
    ScrollTo(row);
}

void CaptureListControl::ScrollTo(std::size_t row) {
    // Whole rows, vertically only: the horizontal position stays where the user left it. The
    // view scrolls one row per scroll-bar step, so the bar's value is the top row.
    view_.doItemsLayout();  // the scroll bar's range must know the rows just announced
    view_.BringIntoWindow(row);
    const std::size_t top = TopIndex();
    const std::size_t perPage = std::max<std::size_t>(1, CountPerPage());
    const std::size_t offset = model_.WindowOffset();
    QScrollBar* bar = view_.verticalScrollBar();
    if (row < top) {
        bar->setValue(static_cast<int>(row - offset));
    } else if (row >= top + perPage) {
        bar->setValue(static_cast<int>(row + 1 - perPage - std::min(offset, row + 1 - perPage)));
    }
}

std::optional<std::size_t> CaptureListControl::SelectedRow() const {
    const QItemSelectionModel* selection = view_.selectionModel();
    if (selection == nullptr || !selection->hasSelection()) {
        return std::nullopt;
    }
    const QModelIndex current = selection->currentIndex();
    const std::size_t offset = model_.WindowOffset();
    if (current.isValid() && selection->isRowSelected(current.row(), QModelIndex())) {
        return offset + static_cast<std::size_t>(current.row());
    }
    int first = -1;
    for (const QItemSelectionRange& range : selection->selection()) {
        if (first < 0 || range.top() < first) {
            first = range.top();
        }
    }
    return first < 0 ? std::nullopt
                     : std::optional<std::size_t>(offset + static_cast<std::size_t>(first));
}

void CaptureListControl::SelectRow(std::size_t row) {
    if (row >= announced_) {
        return;
    }
    view_.BringIntoWindow(row);
    view_.selectionModel()->setCurrentIndex(
        model_.index(static_cast<int>(row - model_.WindowOffset()), 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void CaptureListControl::SetTopIndex(std::size_t row) {
    // The view scrolls one row per scroll-bar step: the bar's value is the top row.
    view_.doItemsLayout();
    view_.BringIntoWindow(row);
    const std::size_t offset = model_.WindowOffset();
    view_.verticalScrollBar()->setValue(static_cast<int>(row - std::min(row, offset)));
}

void CaptureListControl::SetRedraw(bool on) {
    if (!on) {
        redrawOff_ = true;
        view_.setUpdatesEnabled(false);
        return;
    }
    // The flag is no counter: one call with true ends the batch. The rows are announced before the
    // scroll, which needs them in the bar's range, and painting comes back last so that no step in
    // between shows.
    redrawOff_ = false;
    Announce();
    if (scrollTo_) {
        ScrollTo(*scrollTo_);
        scrollTo_.reset();
    }
    view_.setUpdatesEnabled(true);
}

void CaptureListControl::StartTimer(int id, int periodMs) {
    // A new id gets a null entry here and its timer just below. A known id restarts its timer with
    // the new period, without a second connection that would double the ticks.
    QTimer*& timer = timers_[id];
    if (timer == nullptr) {
        timer = new QTimer(this);  // owned by this object
        connect(timer, &QTimer::timeout, this, [this, id] { onTimer_(id); });
    }
    timer->start(periodMs);
}

void CaptureListControl::KillTimer(int id) {
    if (const auto found = timers_.find(id); found != timers_.end()) {
        // The stopped timer stays in the map for the next StartTimer.
        found->second->stop();
    }
}

void CaptureListControl::ShowWaitCursor(bool on) {
    if (on) {
        // Qt stacks override cursors, so each call with true needs one with false.
        QApplication::setOverrideCursor(Qt::WaitCursor);
    } else {
        QApplication::restoreOverrideCursor();
    }
}

}  // namespace korvane
