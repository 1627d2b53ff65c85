#pragma once

#include <cstddef>
#include <vector>

#include "PrintSurface.h"

namespace korvane {

// The state of a print job that the layout reads and changes.
struct PrintInfo {
    int currentPage = 1;  // counted from 1
    PrintRect drawRect;   // the area to draw the page in
    bool continuePrinting = true;
};

// A printout of rows on pages: a header "Quorlen " with a rule, the rows, and a footer " page N"
// with a rule. Pages are laid out as they are asked for; the job ends at the first page past the
// last row. What a row prints is the printout's own.
class PagedPrint {
  public:
    virtual ~PagedPrint() = default;

    void OnBeginPrinting();
    void OnPrepareDC(PrintSurface& surface, PrintInfo& info);
    void OnPrint(PrintSurface& surface, PrintInfo& info);
    void OnEndPrinting();
    // Prints rows from `first` in the rows area; returns the index after the last row printed.
    virtual std::size_t PrintRows(PrintSurface& surface, std::size_t first,
                                  const PrintInfo& info) = 0;
    // Lays out the pages up to the one asked for, drawing nothing; false when it does not exist.
    bool PaginateTo(PrintSurface& surface, PrintInfo& info);

    [[nodiscard]] const std::vector<std::size_t>& PageStarts() const { return pageStarts_; }

  protected:
    [[nodiscard]] virtual std::size_t RowCount() const = 0;
    // Draws rows from `first` on, a line of `height` each from `top` down, while the rows area
    // keeps a line to spare (at least one row a page); returns the index after the last one.
    template <typename Draw>
    std::size_t EachRow(std::size_t first, int top, int height, const PrintRect& area,
                        Draw&& draw) const {
        const std::size_t count = RowCount();
        std::size_t row = first;
        while (row < count) {
            draw(row, top);
            ++row;
            top += height;
            if (top + height + height > area.bottom) {
                break;
            }
        }
        return row;
    }

  private:
    std::vector<std::size_t> pageStarts_;  // first row of each page laid out
};

}  // namespace korvane
