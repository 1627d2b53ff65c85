#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "WallClock.h"

namespace korvane {

// One tick of the timeline's ruler: where (ticks of the capture's counter) and its label.
struct RulerTick {
    std::int64_t ticks = 0;
    std::string label;
};

// The ruler of a view of `width` pixels over [t0, t1) on a counter of `frequency` ticks a second:
// a tick at every multiple of the shortest readable step (1, 2 or 5 x 10^n seconds) that leaves
// `spacing` pixels or more between two ticks. Without a wall clock the labels are seconds since
// `origin` ("1.25 s"); with one, the time of day in local time ("10:15:30.25", the date before the
// first label and wherever it changes), and above 10 s the steps are those of a clock (15 s,
// 30 s, 1, 2, 5, 10, 15 and 30 min, 1, 2, 3, 6 and 12 h, a day). Empty when nothing fits.
[[nodiscard]] std::vector<RulerTick> RulerTicks(std::int64_t t0, std::int64_t t1, int width,
                                                std::int64_t frequency, std::int64_t origin,
                                                const std::optional<WallClock>& wallClock,
                                                int spacing = 80);

}  // namespace korvane
