#pragma once

#include <cstdint>

namespace korvane {

// The high-resolution counter that stamps every capture record. Values are ticks of a monotonic
// clock; Frequency() says how many ticks make one second.
class TickCounter {
  public:
    virtual ~TickCounter() = default;
    [[nodiscard]] virtual std::int64_t Now() const = 0;
    [[nodiscard]] virtual std::int64_t Frequency() const = 0;
};

// The counter in force for this process: the steady nanosecond clock unless a test has installed
// another one with ScopedTickCounter.
[[nodiscard]] const TickCounter& CurrentTickCounter();

// Used by ScopedTickCounter only; returns the counter that was in force before.
const TickCounter* InstallTickCounter(const TickCounter* counter);

}  // namespace korvane
