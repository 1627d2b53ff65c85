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
};

}  // namespace korvane
