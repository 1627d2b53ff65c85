#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "RowCells.h"

namespace korvane {

class CKorvaneView;

// The clipboard text of many selected rows (as CopyText makes it), made a slice at a time
// between the window's events, so that a million rows never hold the window up. The rows must
// stay as they are meanwhile: when they are made again (another mode or filter), the copy fails.
class SlicedCopy {
  public:
    SlicedCopy(const CKorvaneView& rows, std::vector<std::size_t> selected,
               rowCells::TextEncoding encoding);

    // Copies on for at most `budget`; true once every row is copied (or the copy failed).
    bool Step(std::chrono::microseconds budget);
    [[nodiscard]] bool Done() const { return failed_ || next_ == selected_.size(); }
    // The rows were made again before the copy was done: its text is of no use.
    [[nodiscard]] bool Failed() const { return failed_; }
    [[nodiscard]] std::size_t CopiedRows() const { return next_; }
    [[nodiscard]] std::size_t RowsToCopy() const { return selected_.size(); }
    // The text, once done; taken out of the copy.
    [[nodiscard]] std::string TakeText() { return std::move(text_); }

  private:
    const CKorvaneView& rows_;
    std::vector<std::size_t> selected_;
    rowCells::TextEncoding encoding_;
    std::uint64_t rowsVersion_;
    std::size_t next_ = 0;
    bool failed_ = false;
    std::string text_;
};

}  // namespace korvane
