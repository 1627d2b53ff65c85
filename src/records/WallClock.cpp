/*
 * Pairs a wall-clock reading with a tick count and extrapolates from that pair to the calendar
 * time of other tick counts.
 */
#include "WallClock.h"

#include <chrono>
#include <cstdint>

namespace korvane {

WallClock WallClock::Now(std::int64_t ticksNow) {
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return {std::chrono::duration_cast<std::chrono::nanoseconds>(now).count(), ticksNow};
}

std::optional<std::int64_t> WallClock::UnixNanosecondsAt(std::int64_t at,
                                                         std::int64_t frequency) const {
    if (frequency <= 0) {
        return std::nullopt;
    }
    __extension__ using Wide = __int128;  // a product of two 64-bit numbers fits
    Wide elapsed = static_cast<Wide>(at) - ticks;
    // Multiplying first keeps the fraction: 5 ticks at 10 per second give 500'000'000 ns, where
    // dividing first would give 0.
    elapsed = elapsed * 1'000'000'000 / frequency;
    const Wide result = elapsed + unixNanoseconds;
    if (result < INT64_MIN || result > INT64_MAX) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(result);
}

}  // namespace korvane
