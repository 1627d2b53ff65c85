#pragma once

#include <cstddef>

namespace korvane {

// A model whose rows are a window of a longer list: model row r is row Offset() + r of the list,
// and at most WindowRows() rows are in the model at once. Qt's views keep a few bytes for every
// row of their model, and count rows in an int; a window keeps both bounded however long the
// list grows, and the view moves it to wherever the user goes.
class RowWindowModel {
  public:
    static constexpr std::size_t kDefaultWindowRows = std::size_t{1} << 20;

    virtual ~RowWindowModel() = default;
    // The list row of model row 0.
    [[nodiscard]] virtual std::size_t WindowOffset() const = 0;
    // Every row of the list, in the window or not.
    [[nodiscard]] virtual std::size_t TotalRows() const = 0;
    [[nodiscard]] virtual std::size_t WindowRows() const = 0;
    // The model shows the rows from `offset` on from now on (the model is reset).
    virtual void MoveWindow(std::size_t offset) = 0;

    // How many rows the window holds now.
    [[nodiscard]] std::size_t ShownRows() const {
        const std::size_t total = TotalRows();
        const std::size_t offset = WindowOffset();
        return total <= offset ? 0
                               : (total - offset < WindowRows() ? total - offset : WindowRows());
    }
    // The offset of a window that holds `row` in its middle, as far as the list allows.
    [[nodiscard]] std::size_t OffsetAround(std::size_t row) const {
        const std::size_t total = TotalRows();
        const std::size_t last = total > WindowRows() ? total - WindowRows() : 0;
        const std::size_t around = row > WindowRows() / 2 ? row - WindowRows() / 2 : 0;
        return around < last ? around : last;
    }

  protected:
    // The model rows a list of `count` rows puts in the window.
    [[nodiscard]] int ShownOf(std::size_t count) const {
        const std::size_t offset = WindowOffset();
        return count <= offset ? 0
                               : static_cast<int>(count - offset < WindowRows() ? count - offset
                                                                                : WindowRows());
    }
};

}  // namespace korvane
