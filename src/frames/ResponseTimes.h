#pragma once

#include <cstdint>
#include <deque>

namespace korvane {

// The response times of one unit and function, in counter ticks, kept as small as they allow:
// in 32 bits while every time is one (a slave answers within a timeout of seconds), in 64 bits
// from the first that is not (negative, or longer than 32 bits hold) on. Memory for half a
// million times is most of what counting them costs, each new page of it a fault.
// In blocks rather than one array: the times are never copied as they grow.
class ResponseTimes {
  public:
    struct Summary {
        std::int64_t least = 0;
        std::int64_t median = 0;  // halfway between the two middle times of an even count
        std::int64_t most = 0;
    };

    void Add(std::int64_t ticks);
    [[nodiscard]] bool Empty() const { return narrow_.empty() && wide_.empty(); }
    // Reorders the times where they lie: their order means nothing, and a copy of half a million
    // times costs more than the count itself. There must be a time at least.
    [[nodiscard]] Summary Summarise();

  private:
    std::deque<std::uint32_t> narrow_;
    std::deque<std::int64_t> wide_;  // every time, once one is not a 32-bit one
};

}  // namespace korvane
