#pragma once

#include <cstddef>
#include <optional>

namespace korvane {

// The first of `count` rows in time order for which `before(row)` no longer holds (the first
// row at or after a time, Go to Time); none when it holds for every row.
template <typename Before>
[[nodiscard]] std::optional<std::size_t> FirstAtOrAfter(std::size_t count, Before&& before) {
    std::size_t low = 0;
    std::size_t high = count;
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (before(middle)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == count) {
        return std::nullopt;
    }
    return low;
}

}  // namespace korvane
