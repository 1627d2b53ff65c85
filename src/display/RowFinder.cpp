/*
 * Finds neighbouring matches and counts them by binary search in Matches(), which must therefore
 * be in ascending order. With matches 3, 7 and 9, row 7 has 9 after it, 3 before it and one match
 * before it.
 */
#include "RowFinder.h"

#include <algorithm>

namespace korvane {

std::optional<std::size_t> RowFinder::After(std::optional<std::size_t> row) const {
    const std::vector<std::size_t>& matches = Matches();
    const auto found =
        row ? std::upper_bound(matches.begin(), matches.end(), *row) : matches.begin();
    // A match at or beyond SearchedRows() is not reported.
    if (found == matches.end() || *found >= SearchedRows()) {
        return std::nullopt;
    }
    return *found;
}

std::optional<std::size_t> RowFinder::Before(std::size_t row) const {
    const std::vector<std::size_t>& matches = Matches();
    const auto found = std::lower_bound(matches.begin(), matches.end(), row);
    if (found == matches.begin()) {
        return std::nullopt;
    }
    // The entry before the first one not below the row is the nearest earlier match.
    return *(found - 1);
}

std::size_t RowFinder::MatchesBefore(std::size_t row) const {
    const std::vector<std::size_t>& matches = Matches();
    return static_cast<std::size_t>(std::lower_bound(matches.begin(), matches.end(), row) -
                                    matches.begin());
}

}  // namespace korvane
