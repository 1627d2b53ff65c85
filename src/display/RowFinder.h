#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <vector>

namespace korvane {

// A search of the rows a view shows, run a slice at a time between the window's events: the
// questions Find Next and Find Previous ask of it, whatever the rows are (the capture list's,
// the frames view's).
class RowFinder {
  public:
    virtual ~RowFinder() = default;

    // Searches on for at most `budget`; true once every row shown so far has been searched.
    virtual bool Step(std::chrono::microseconds budget) = 0;
    [[nodiscard]] virtual bool Done() const = 0;
    // The rows where a match starts, in order.
    [[nodiscard]] virtual const std::vector<std::size_t>& Matches() const = 0;
    // How many rows have been searched (from the first on) so far that every match starting in
    // them is known.
    [[nodiscard]] virtual std::size_t SearchedRows() const = 0;

    // The first match after `row` (after none: the first of all) among the rows searched, and the
    // last one before it.
    [[nodiscard]] std::optional<std::size_t> After(std::optional<std::size_t> row) const;
    [[nodiscard]] std::optional<std::size_t> Before(std::size_t row) const;
    // How many matches lie before `row`: "n of N" shows this plus one.
    [[nodiscard]] std::size_t MatchesBefore(std::size_t row) const;

  protected:
    // Searches rows from `next` on (advancing it) up to `count`, `search(row)` for each, until
    // `budget` has passed (the clock read every 64 rows).
    template <typename Search>
    static void SearchSlice(std::chrono::microseconds budget, std::size_t& next, std::size_t count,
                            Search&& search) {
        const auto start = std::chrono::steady_clock::now();
        int sinceClock = 0;
        while (next < count) {
            search(next);
            ++next;
            if (++sinceClock == 64) {
                sinceClock = 0;
                if (std::chrono::steady_clock::now() - start >= budget) {
                    return;
                }
            }
        }
    }
};

}  // namespace korvane
