#include "TimelineRuler.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace korvane {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;  // in nanoseconds

// `ticks` (of `frequency` a second) in nanoseconds, without overflow for a counter up to 9 GHz.
std::int64_t Nanoseconds(std::int64_t ticks, std::int64_t frequency) {
    return ticks / frequency * kSecond + ticks % frequency * kSecond / frequency;
}

std::int64_t Ticks(std::int64_t nanoseconds, std::int64_t frequency) {
    return nanoseconds / kSecond * frequency + nanoseconds % kSecond * frequency / kSecond;
}

// The steps above 10 s that a clock's face reads.
constexpr std::array<std::int64_t, 15> kClockSteps{
    15 * kSecond,    30 * kSecond,    60 * kSecond,    120 * kSecond,   300 * kSecond,
    600 * kSecond,   900 * kSecond,   1800 * kSecond,  3600 * kSecond,  7200 * kSecond,
    10800 * kSecond, 21600 * kSecond, 43200 * kSecond, 86400 * kSecond, 864000 * kSecond};

// The shortest readable step of at least `least` nanoseconds, and the decimals its labels need.
std::pair<std::int64_t, int> StepOf(std::int64_t least, bool clock) {
    std::int64_t power = 1;
    int decimals = 9;
    for (;;) {
        for (const std::int64_t factor : {1, 2, 5}) {
            const std::int64_t step = factor * power;
            if (clock && step > 10 * kSecond) {
                for (const std::int64_t clockStep : kClockSteps) {
                    if (clockStep >= least) {
                        return {clockStep, 0};
                    }
                }
                return {kClockSteps.back(), 0};
            }
            if (step >= least) {
                return {step, decimals > 0 ? decimals : 0};
            }
        }
        if (power > INT64_MAX / 100) {
            return {power, 0};
        }
        power *= 10;
        --decimals;
    }
}

// `value` rounded down to a multiple of `step`, also below 0.
std::int64_t FloorTo(std::int64_t value, std::int64_t step) {
    std::int64_t floor = value / step * step;
    if (floor > value) {
        floor -= step;
    }
    return floor;
}

std::string SecondsLabel(std::int64_t nanoseconds, int decimals) {
    char text[48];
    const bool negative = nanoseconds < 0;
    const std::int64_t magnitude = negative ? -nanoseconds : nanoseconds;
    std::int64_t fraction = magnitude % kSecond;
    for (int i = decimals; i < 9; ++i) {
        fraction /= 10;
    }
    if (decimals > 0) {
        std::snprintf(text, sizeof text, "%s%lld.%0*lld s", negative ? "-" : "",
                      static_cast<long long>(magnitude / kSecond), decimals,
                      static_cast<long long>(fraction));
    } else {
        std::snprintf(text, sizeof text, "%s%lld s", negative ? "-" : "",
                      static_cast<long long>(magnitude / kSecond));
    }
    return text;
}

}  // namespace

std::vector<RulerTick> RulerTicks(std::int64_t t0, std::int64_t t1, int width,
                                  std::int64_t frequency, std::int64_t origin,
                                  const std::optional<WallClock>& wallClock, int spacing) {
    std::vector<RulerTick> ruler;
    if (t1 <= t0 || width <= 0 || frequency <= 0 || spacing <= 0) {
        return ruler;
    }
    const std::int64_t span = Nanoseconds(t1 - t0, frequency);
    // The shortest step that leaves `spacing` pixels: span x spacing / width, rounded up.
    const double least = static_cast<double>(span) * spacing / width;
    if (least > 1e17) {
        return ruler;
    }
    const auto [step, decimals] =
        StepOf(static_cast<std::int64_t>(std::ceil(least)), wallClock.has_value());

    // Times are counted from `base`: the origin, or midnight of 1970-01-01 in local time.
    std::int64_t base = origin;
    std::int64_t zoneOffset = 0;  // local time less UTC, in nanoseconds
    if (wallClock) {
        const std::optional<std::int64_t> atT0 = wallClock->UnixNanosecondsAt(t0, frequency);
        if (!atT0) {
            return ruler;
        }
        const auto whole = static_cast<std::time_t>(FloorTo(*atT0, kSecond) / kSecond);
        std::tm local{};
        if (::localtime_r(&whole, &local) != nullptr) {
            zoneOffset = static_cast<std::int64_t>(local.tm_gmtoff) * kSecond;
        }
        base = wallClock->ticks - Ticks(wallClock->unixNanoseconds + zoneOffset, frequency);
    }
    const std::int64_t from = Nanoseconds(t0 - base, frequency);
    const std::int64_t to = Nanoseconds(t1 - base, frequency);
    std::string lastDate;
    for (std::int64_t at = FloorTo(from, step); at < to; at += step) {
        if (at < from) {
            continue;
        }
        RulerTick& tick = ruler.emplace_back();
        tick.ticks = base + Ticks(at, frequency);
        if (!wallClock) {
            tick.label = SecondsLabel(at, decimals);
            continue;
        }
        // The local time of day: `at` counts from local midnight of 1970-01-01.
        const auto whole = static_cast<std::time_t>(FloorTo(at, kSecond) / kSecond);
        std::tm day{};
        if (::gmtime_r(&whole, &day) == nullptr) {
            ruler.pop_back();
            continue;
        }
        char date[16];
        char time[16];
        std::strftime(date, sizeof date, "%Y-%m-%d", &day);
        std::strftime(time, sizeof time, "%H:%M:%S", &day);
        std::string label = date != lastDate ? std::string(date) + " " : std::string();
        lastDate = date;
        if (step >= 86400 * kSecond) {
            label = date;
        } else {
            label += time;
            if (decimals > 0) {
                label += SecondsLabel(at - FloorTo(at, kSecond), decimals).substr(1);
                label.resize(label.size() - 2);  // without " s"
            }
        }
        tick.label = std::move(label);
    }
    return ruler;
}

}  // namespace korvane
