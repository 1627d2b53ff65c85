#include "RowSearch.h"

#include <algorithm>

#include "CKorvaneView.h"

namespace korvane {

namespace {
// How many rows after the one where a match starts it may go on into.
constexpr std::size_t kRowsAhead = 16;
}  // namespace

RowSearch::RowSearch(const CKorvaneView& view, BytePattern pattern)
    : view_(view),
      pattern_(std::move(pattern)),
      acrossRows_(view.displayMode() != CKorvaneView::kExpert),
      rowsVersion_(view.RowsVersion()) {}

bool RowSearch::StartsMatch(std::size_t row) const {
    const CKovBloc first = view_.RowAt(row);
    if (!first.HasBytes()) {
        return false;
    }
    const std::size_t length = first.length;
    for (std::size_t at = 0; at < length; ++at) {
        std::size_t matched = pattern_.MatchedFrom(0, first.data.get() + at, length - at);
        if (matched == pattern_.size()) {
            return true;
        }
        if (!acrossRows_ || at + matched != length || matched == 0) {
            continue;
        }
        // The row's bytes ran out in the middle of a match: it may go on in the port's next rows.
        for (std::size_t next = row + 1;
             next < view_.RowCount() && next <= row + kRowsAhead && matched < pattern_.size();
             ++next) {
            const CKovBloc more = view_.RowAt(next);
            if (more.port != first.port || !more.HasBytes()) {
                continue;
            }
            const std::size_t taken = pattern_.MatchedFrom(matched, more.data.get(), more.length);
            matched += taken;
            if (matched == pattern_.size()) {
                return true;
            }
            if (taken != more.length) {
                break;
            }
        }
    }
    return false;
}

void RowSearch::FollowRows() {
    if (view_.RowsVersion() != rowsVersion_) {
        rowsVersion_ = view_.RowsVersion();
        acrossRows_ = view_.displayMode() != CKorvaneView::kExpert;
        matches_.clear();
        next_ = 0;
        return;
    }
    const std::size_t count = view_.RowCount();
    if (next_ != 0 && count > next_) {
        // Rows came after the last one searched: that one (and a match going on into the new
        // rows from the ones before it) may read differently now.
        const std::size_t again = next_ > kRowsAhead ? next_ - kRowsAhead : 0;
        matches_.erase(std::lower_bound(matches_.begin(), matches_.end(), again), matches_.end());
        next_ = again;
    }
}

bool RowSearch::Step(std::chrono::microseconds budget) {
    FollowRows();
    const auto start = std::chrono::steady_clock::now();
    const std::size_t count = view_.RowCount();
    int sinceClock = 0;
    while (next_ < count) {
        if (StartsMatch(next_)) {
            matches_.push_back(next_);
        }
        ++next_;
        if (++sinceClock == 64) {
            sinceClock = 0;
            if (std::chrono::steady_clock::now() - start >= budget) {
                break;
            }
        }
    }
    return Done();
}

bool RowSearch::Done() const {
    return view_.RowsVersion() == rowsVersion_ && next_ >= view_.RowCount();
}

std::optional<std::size_t> RowSearch::After(std::optional<std::size_t> row) const {
    const auto found =
        row ? std::upper_bound(matches_.begin(), matches_.end(), *row) : matches_.begin();
    if (found == matches_.end()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::size_t> RowSearch::Before(std::size_t row) const {
    const auto found = std::lower_bound(matches_.begin(), matches_.end(), row);
    if (found == matches_.begin()) {
        return std::nullopt;
    }
    return *(found - 1);
}

std::size_t RowSearch::MatchesBefore(std::size_t row) const {
    return static_cast<std::size_t>(std::lower_bound(matches_.begin(), matches_.end(), row) -
                                    matches_.begin());
}

}  // namespace korvane
