#pragma once

#include <cstdint>
#include <deque>

#include "Percentiles.h"

namespace korvane {

// The response times of one unit and function, in counter ticks. In blocks rather than one
// array: the times are never copied as they grow.
class ResponseTimes {
  public:
    struct Summary {
        std::int64_t least = 0;
        std::int64_t median = 0;  // halfway between the two middle times of an even count
        std::int64_t most = 0;
    };

    void Add(std::int64_t ticks) { times_.push_back(ticks); }
    [[nodiscard]] bool Empty() const { return times_.empty(); }
    // Reorders the times where they lie: their order means nothing, and a copy of half a million
    // times costs more than the count itself. There must be a time at least.
    [[nodiscard]] Summary Summarise();
    // The 50th, 95th and 99th percentiles by nearest rank and the most; reorders the times as
    // Summarise does. There must be a time at least.
    [[nodiscard]] Percentiles NearestRanks() {
        return NearestRankPercentiles(times_.begin(), times_.end());
    }
    [[nodiscard]] std::size_t Count() const { return times_.size(); }

  private:
    std::deque<std::int64_t> times_;
};

}  // namespace korvane
