/*
 * Drives a RowMatcher over the view's rows in slices and gathers the rows where matches start.
 * Each Step first lets FollowRows adjust to what the view did since the last one, then feeds rows
 * from `next_` on until the budget is spent.
 */
#include "RowSearch.h"

#include <algorithm>

#include "CKorvaneView.h"

namespace korvane {

RowSearch::RowSearch(const CKorvaneView& view, BytePattern pattern)
    : view_(view),
      pattern_(std::move(pattern)),
      matcher_(pattern_, view.displayMode() != CKorvaneView::kExpert),
      rowsVersion_(view.RowsVersion()) {}

void RowSearch::FollowRows() {
    if (view_.RowsVersion() != rowsVersion_) {
        rowsVersion_ = view_.RowsVersion();
        // What the matcher holds belongs to the old rows, and the display mode may have changed
        // too, so it is built anew.
        matcher_ = RowMatcher(pattern_, view_.displayMode() != CKorvaneView::kExpert);
        matches_.clear();
        next_ = 0;
        return;
    }
    if (next_ != 0 && view_.RowCount() > next_) {
        // Rows came after the last one searched: that one may read differently now (records
        // joined it). The matches found again are kept once.
        matcher_.TakeBackLast();
        --next_;
    }
}

bool RowSearch::Step(std::chrono::microseconds budget) {
    FollowRows();
    SearchSlice(budget, next_, view_.RowCount(), [this](std::size_t row) {
        touched_.clear();
        matcher_.Feed(row, view_.RowAt(row), matches_, touched_);
    });
    return Done();
}

bool RowSearch::Done() const {
    return view_.RowsVersion() == rowsVersion_ && next_ >= view_.RowCount();
}

std::size_t RowSearch::SearchedRows() const {
    if (Done()) {
        return next_;
    }
    const std::optional<std::size_t> open = matcher_.OldestOpen();
    // With ten rows searched and a match still open from row 7, only rows 0 to 6 are settled, so
    // the answer is 7.
    return open ? std::min(next_, *open) : next_;
}

}  // namespace korvane
