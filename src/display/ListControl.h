#pragma once

#include <cstddef>
#include <optional>

namespace korvane {

// What the capture view's row model needs of the list on screen and of the window's timers. The
// list stores no rows: it knows only how many there are and asks for cell texts when it paints.
// The Qt list implements it; tests use a recording fake.
class ListControl {
  public:
    // Flags of SetItemCount.
    static constexpr unsigned kNoInvalidateAll = 1;  // repaint only what changed
    static constexpr unsigned kNoScroll = 2;         // keep the scroll position

    virtual ~ListControl() = default;

    virtual void SetItemCount(std::size_t count, unsigned flags) = 0;
    virtual void DeleteAllItems() = 0;
    [[nodiscard]] virtual std::size_t ItemCount() const = 0;
    // The first row wholly in view.
    [[nodiscard]] virtual std::size_t TopIndex() const = 0;
    // Rows fully visible at once.
    [[nodiscard]] virtual std::size_t CountPerPage() const = 0;
    // Scrolls the row into view; a partly visible row counts as visible when partialOk.
    virtual void EnsureVisible(std::size_t row, bool partialOk) = 0;
    // The selected row: the current row when it is selected, else the first selected one; none
    // when no row is selected.
    [[nodiscard]] virtual std::optional<std::size_t> SelectedRow() const = 0;
    // Makes `row` the current and only selected row, without scrolling.
    virtual void SelectRow(std::size_t row) = 0;
    // Scrolls vertically so that `row` is the top row, as far as the rows below it allow.
    virtual void SetTopIndex(std::size_t row) = 0;
    // Painting off (false) or on again (true), which repaints the list.
    virtual void SetRedraw(bool on) = 0;
    virtual void StartTimer(int id, int periodMs) = 0;
    virtual void KillTimer(int id) = 0;
    virtual void ShowWaitCursor(bool on) = 0;
};

}  // namespace korvane
