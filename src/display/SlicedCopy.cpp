/*
 * Builds one text from the selected rows, in row order, each ended by CR LF. Each Step takes up at
 * `next_`, where the last one stopped, and compares the view's rows version first, because row
 * numbers chosen earlier mean nothing once the rows are made again.
 */
#include "SlicedCopy.h"

#include <algorithm>

#include "CKorvaneView.h"

namespace korvane {

SlicedCopy::SlicedCopy(const CKorvaneView& rows, std::vector<std::size_t> selected,
                       rowCells::TextEncoding encoding)
    : rows_(rows),
      selected_(std::move(selected)),
      encoding_(encoding),
      rowsVersion_(rows.RowsVersion()) {
    std::sort(selected_.begin(), selected_.end());
    // `unique` drops only neighbours that are equal, so the sort must come first: 4, 2, 4 becomes
    // 2, 4.
    selected_.erase(std::unique(selected_.begin(), selected_.end()), selected_.end());
}

bool SlicedCopy::Step(std::chrono::microseconds budget) {
    if (rows_.RowsVersion() != rowsVersion_) {
        failed_ = true;
        text_.clear();
        text_.shrink_to_fit();
        return true;
    }
    const auto start = std::chrono::steady_clock::now();
    int sinceClock = 0;
    while (next_ < selected_.size()) {
        const std::size_t row = selected_[next_++];
        if (row < rows_.RowCount()) {
            text_ += rows_.RowText(row, encoding_);
            text_ += "\r\n";
        }
        // At least 64 rows go by before the clock is read, so even a budget of zero moves the copy
        // on.
        if (++sinceClock == 64) {
            sinceClock = 0;
            if (std::chrono::steady_clock::now() - start >= budget) {
                break;
            }
        }
    }
    return Done();
}

}  // namespace korvane
