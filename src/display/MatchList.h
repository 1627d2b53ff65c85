#pragma once

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace korvane {

// The rows where a search found a match, in order, and the questions Find Next and Find
// Previous ask of them.
class MatchList {
  public:
    void Add(std::size_t row) { rows_.push_back(row); }
    void Clear() { rows_.clear(); }
    // Forgets the matches from `row` on (they are searched again).
    void DropFrom(std::size_t row) {
        rows_.erase(std::lower_bound(rows_.begin(), rows_.end(), row), rows_.end());
    }
    [[nodiscard]] const std::vector<std::size_t>& Rows() const { return rows_; }
    // The first match after `row` (after none: the first of all), and the last one before it.
    [[nodiscard]] std::optional<std::size_t> After(std::optional<std::size_t> row) const {
        const auto found = row ? std::upper_bound(rows_.begin(), rows_.end(), *row) : rows_.begin();
        if (found == rows_.end()) {
            return std::nullopt;
        }
        return *found;
    }
    [[nodiscard]] std::optional<std::size_t> Before(std::size_t row) const {
        const auto found = std::lower_bound(rows_.begin(), rows_.end(), row);
        if (found == rows_.begin()) {
            return std::nullopt;
        }
        return *(found - 1);
    }
    // How many matches lie before `row`: "n of N" shows this plus one.
    [[nodiscard]] std::size_t CountBefore(std::size_t row) const {
        return static_cast<std::size_t>(std::lower_bound(rows_.begin(), rows_.end(), row) -
                                        rows_.begin());
    }

  private:
    std::vector<std::size_t> rows_;
};

}  // namespace korvane
