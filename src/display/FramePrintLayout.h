#pragma once

#include <cstddef>

#include "PagedPrint.h"

namespace korvane {

class FrameRows;

// Prints the frames shown on pages: the headings, then a row per frame with the frames view's
// cells in columns that share the page's width, each cell cut short ("...") where it would
// reach the next.
class FramePrintLayout final : public PagedPrint {
  public:
    explicit FramePrintLayout(const FrameRows& rows) : rows_(rows) {}

    std::size_t PrintRows(PrintSurface& surface, std::size_t first, const PrintInfo& info) override;

  protected:
    [[nodiscard]] std::size_t RowCount() const override;

  private:
    const FrameRows& rows_;
};

}  // namespace korvane
