#pragma once

#include "TickCounter.h"

namespace korvane {

// Monotonic nanosecond counter (CLOCK_MONOTONIC through std::chrono::steady_clock).
class SteadyTickCounter final : public TickCounter {
  public:
    static constexpr std::int64_t kFrequency = 1'000'000'000;

    [[nodiscard]] std::int64_t Now() const override;
    [[nodiscard]] std::int64_t Frequency() const override { return kFrequency; }
};

}  // namespace korvane
