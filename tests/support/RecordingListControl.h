/*
 * Implements the list interface without a window. Most calls store their argument in public fields
 * that a test reads or presets; others are counted or appended, so that a test can check how often
 * and in which order they came. The scrolling calls work out top from perPage and itemCount.
 */
#pragma once

#include <optional>
#include <set>
#include <vector>

#include "ListControl.h"

namespace korvane::test {

// A list that remembers what the row model told it.
class RecordingListControl final : public ListControl {
  public:
    void SetItemCount(std::size_t count, unsigned) override { itemCount = count; }
    void DeleteAllItems() override {
        itemCount = 0;
        ++deleteAllCalls;
    }
    [[nodiscard]] std::size_t ItemCount() const override { return itemCount; }
    [[nodiscard]] std::size_t TopIndex() const override { return top; }
    [[nodiscard]] std::size_t CountPerPage() const override { return perPage; }
    void EnsureVisible(std::size_t row, bool) override {
        ensuredVisible.push_back(row);
        // A row below the page becomes its last row: with top 0 and 20 rows a page, row 25 moves
        // top to 6.
        if (row >= top + perPage) {
            top = row + 1 - perPage;
        }
    }
    [[nodiscard]] std::optional<std::size_t> SelectedRow() const override { return selected; }
    void SelectRow(std::size_t row) override { selected = row; }
    void SetTopIndex(std::size_t row) override {
        top = row;
        // The last page stays full: 30 items, 20 a page and row 25 give top 10. A list shorter
        // than a page gives 0, as the unsigned difference would wrap.
        if (top + perPage > itemCount) {
            top = itemCount > perPage ? itemCount - perPage : 0;
        }
    }
    void SetRedraw(bool on) override { redrawCalls.push_back(on); }
    void StartTimer(int id, int periodMs) override {
        timers.insert(id);
        timerPeriod = periodMs;
        ++timerStarts;
    }
    void KillTimer(int id) override {
        timers.erase(id);
        ++timerKills;
    }
    void ShowWaitCursor(bool on) override { waitCursor = on; }

    std::size_t itemCount = 0;
    std::size_t top = 0;
    std::optional<std::size_t> selected;
    std::size_t perPage = 20;
    int deleteAllCalls = 0;
    std::vector<std::size_t> ensuredVisible;
    std::vector<bool> redrawCalls;
    std::set<int> timers;
    int timerPeriod = 0;
    int timerStarts = 0;
    int timerKills = 0;
    bool waitCursor = false;
};

}  // namespace korvane::test
