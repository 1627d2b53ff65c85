#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "BytePattern.h"
#include "RowFinder.h"

namespace korvane {

class FrameRows;

// Finds the frames shown that hold a text in their cells (as `kovtool frames` prints them; case
// ignored unless asked) or a byte sequence among their bytes, a slice at a time, so that a search
// of a million frames never holds up the window. New frames are searched as they come; when the
// rows are made again (other options, filter or capture), the search starts again.
class FrameSearch final : public RowFinder {
  public:
    FrameSearch(const FrameRows& rows, std::string text, bool matchCase);
    FrameSearch(const FrameRows& rows, BytePattern bytes);

    bool Step(std::chrono::microseconds budget) override;
    [[nodiscard]] bool Done() const override;
    [[nodiscard]] const std::vector<std::size_t>& Matches() const override { return matches_; }
    [[nodiscard]] std::size_t SearchedRows() const override { return next_; }

  private:
    [[nodiscard]] bool Holds(std::size_t row) const;

    const FrameRows& rows_;
    std::string text_;
    bool matchCase_ = false;
    std::optional<BytePattern> bytes_;
    std::vector<std::size_t> matches_;
    std::size_t next_ = 0;
    std::uint64_t rowsVersion_ = 0;
};

}  // namespace korvane
