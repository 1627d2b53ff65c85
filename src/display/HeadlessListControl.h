/*
 * Keeps nothing but a row count, which SetItemCount sets, DeleteAllItems zeroes and ItemCount
 * returns; the scrolling, selection, painting and timer calls have no effect.
 */
#pragma once

#include "ListControl.h"

namespace korvane {

// A list without a screen, for programs that build the rows without showing them.
class HeadlessListControl final : public ListControl {
  public:
    void SetItemCount(std::size_t count, unsigned) override { count_ = count; }
    void DeleteAllItems() override { count_ = 0; }
    [[nodiscard]] std::size_t ItemCount() const override { return count_; }
    [[nodiscard]] std::size_t TopIndex() const override { return 0; }
    // With zero rows per page, an unsigned CountPerPage() - 1 would wrap around.
    [[nodiscard]] std::size_t CountPerPage() const override { return 0; }
    void EnsureVisible(std::size_t, bool) override {}
    // Stays empty even right after SelectRow, which drops its row.
    [[nodiscard]] std::optional<std::size_t> SelectedRow() const override { return {}; }
    void SelectRow(std::size_t) override {}
    void SetTopIndex(std::size_t) override {}
    void SetRedraw(bool) override {}
    void StartTimer(int, int) override {}
    void KillTimer(int) override {}
    void ShowWaitCursor(bool) override {}

  private:
    std::size_t count_ = 0;
};

}  // namespace korvane
