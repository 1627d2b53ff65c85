#include "RowFilterRun.h"

namespace korvane {

RowFilterRun::RowFilterRun(const RowFilter& filter, bool acrossRows) : filter_(filter) {
    if (filter_.pattern) {
        matcher_.emplace(*filter_.pattern, acrossRows);
        filter_.pattern.reset();  // the matcher judges the bytes; the filter the port and kinds
    }
}

bool RowFilterRun::Put(std::size_t number, const CKovBloc& row,
                       std::vector<std::size_t>& revealed) {
    revealed.clear();
    const bool passes = filter_.Passes(row);
    if (!matcher_) {
        return passes;
    }
    starts_.clear();
    touched_.clear();
    matcher_->Feed(number, row, starts_, touched_);
    bool shown = false;
    for (const std::size_t touched : touched_) {
        if (touched == number) {
            shown = passes;
        } else if (passes) {
            // The earlier rows of the match are of the same port and hold bytes, as this one.
            revealed.push_back(touched);
        }
    }
    return shown;
}

void RowFilterRun::TakeBackLast() {
    if (matcher_) {
        matcher_->TakeBackLast();
    }
}

bool RowFilterRun::MayShowLater(const CKovBloc& row, std::size_t number) const {
    return matcher_ && matcher_->AcrossRows() && filter_.Passes(row) &&
           matcher_->Holds(row.port, number);
}

std::optional<std::size_t> RowFilterRun::OldestOpen() const {
    return matcher_ ? matcher_->OldestOpen() : std::nullopt;
}

}  // namespace korvane
