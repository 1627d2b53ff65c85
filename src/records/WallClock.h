#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

// When a capture started by the calendar: the wall-clock time (nanoseconds since 1970-01-01 UTC)
// at which the tick counter read `ticks`. A record's wall-clock time follows from its startTicks
// and the counter frequency.
struct WallClock {
    std::int64_t unixNanoseconds = 0;
    std::int64_t ticks = 0;

    // Both clocks read now, one right after the other.
    [[nodiscard]] static WallClock Now(std::int64_t ticksNow);
    // The wall-clock time of `ticks` on a counter of `frequency` ticks per second; nullopt when
    // the frequency is 0 or below or the time is out of range.
    [[nodiscard]] std::optional<std::int64_t> UnixNanosecondsAt(std::int64_t ticks,
                                                                std::int64_t frequency) const;
    friend bool operator==(const WallClock&, const WallClock&) = default;
};

}  // namespace korvane
