#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

#include "BytePattern.h"
#include "RowFinder.h"
#include "RowMatcher.h"

namespace korvane {

class CKorvaneView;

// Finds the rows shown whose bytes hold a pattern, a slice at a time, so that a search of a
// million rows never holds up the window. In ASCII and binary modes a match may start in one row
// and go on into the next rows of the same port (they are one stream of that port, cut for
// showing), however many rows of other ports lie between; the match belongs to the row where it
// starts. New rows are searched as they come;
// when the rows are made again (a mode or filter change), the search starts again.
class RowSearch final : public RowFinder {
  public:
    RowSearch(const CKorvaneView& view, BytePattern pattern);

    bool Step(std::chrono::microseconds budget) override;
    [[nodiscard]] bool Done() const override;
    [[nodiscard]] const std::vector<std::size_t>& Matches() const override { return matches_; }
    // A match that began may still end in rows to come: the rows before it are searched.
    [[nodiscard]] std::size_t SearchedRows() const override;

  private:
    // Starts again when the rows were made again; searches the last row again when rows came
    // after it (it may have changed).
    void FollowRows();

    const CKorvaneView& view_;
    BytePattern pattern_;
    RowMatcher matcher_;
    std::vector<std::size_t> matches_;
    std::vector<std::size_t> touched_;  // scratch
    std::size_t next_ = 0;              // the first row not searched yet
    std::uint64_t rowsVersion_ = 0;
};

}  // namespace korvane
