#pragma once

#include <atomic>

#include "TickCounter.h"

namespace korvane::test {

// A counter whose value the test sets; every read returns the current value.
class FakeTickCounter final : public TickCounter {
  public:
    explicit FakeTickCounter(std::int64_t now = 0, std::int64_t frequency = 1'000'000'000)
        : now_(now), frequency_(frequency) {}
    [[nodiscard]] std::int64_t Now() const override { return now_.load(); }
    [[nodiscard]] std::int64_t Frequency() const override { return frequency_; }
    void Set(std::int64_t now) { now_.store(now); }

  private:
    std::atomic<std::int64_t> now_;
    std::int64_t frequency_;
};

}  // namespace korvane::test
