#include "TimelineRuler.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <optional>

namespace korvane {

namespace {

constexpr std::int64_t kSecond = 1'000'000'000;  // in nanoseconds

// The fastest counter a ruler is drawn for: the remainders below stay within 64 bits.
constexpr std::int64_t kFastestCounter = 9'000'000'000;

// `ticks` (of `frequency` a second) in nanoseconds; none beyond what 64 bits hold.
std::optional<std::int64_t> Nanoseconds(std::int64_t ticks, std::int64_t frequency) {
    std::int64_t whole = 0;
    std::int64_t nanoseconds = 0;
    if (__builtin_mul_overflow(ticks / frequency, kSecond, &whole) ||
        __builtin_add_overflow(whole, ticks % frequency * kSecond / frequency, &nanoseconds)) {
        return std::nullopt;
    }
    return nanoseconds;
}

std::optional<std::int64_t> Ticks(std::int64_t nanoseconds, std::int64_t frequency) {
    std::int64_t whole = 0;
    std::int64_t ticks = 0;
    if (__builtin_mul_overflow(nanoseconds / kSecond, frequency, &whole) ||
        __builtin_add_overflow(whole, nanoseconds % kSecond * frequency / kSecond, &ticks)) {
        return std::nullopt;
    }
    return ticks;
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

// `value` rounded down to a multiple of `step`, also below 0; none below what 64 bits hold.
std::optional<std::int64_t> FloorTo(std::int64_t value, std::int64_t step) {
    std::int64_t floor = value / step * step;
    if (floor > value && __builtin_sub_overflow(floor, step, &floor)) {
        return std::nullopt;
    }
    return floor;
}

// The difference of two times, none beyond what 64 bits hold.
std::optional<std::int64_t> Less(std::int64_t from, std::int64_t taken) {
    std::int64_t difference = 0;
    if (__builtin_sub_overflow(from, taken, &difference)) {
        return std::nullopt;
    }
    return difference;
}

std::string SecondsLabel(std::int64_t nanoseconds, int decimals) {
    decimals = std::clamp(decimals, 0, 9);  // nanoseconds have nine
    char text[64];
    const bool negative = nanoseconds < 0;
    // Unsigned: the least nanoseconds have no opposite in 64 bits.
    const std::uint64_t magnitude = negative ? 0 - static_cast<std::uint64_t>(nanoseconds)
                                             : static_cast<std::uint64_t>(nanoseconds);
    std::uint64_t fraction = magnitude % kSecond;
    for (int i = decimals; i < 9; ++i) {
        fraction /= 10;
    }
    if (decimals > 0) {
        std::snprintf(text, sizeof text, "%s%llu.%0*llu s", negative ? "-" : "",
                      static_cast<unsigned long long>(magnitude / kSecond), decimals,
                      static_cast<unsigned long long>(fraction));
    } else {
        std::snprintf(text, sizeof text, "%s%llu s", negative ? "-" : "",
                      static_cast<unsigned long long>(magnitude / kSecond));
    }
    return text;
}

// The label of the tick `at` nanoseconds from the base: seconds, or with a wall clock the local
// time of day (`at` counts from local midnight of 1970-01-01), with the date where it is not
// `lastDate` (which it becomes). None for a time the calendar cannot write.
std::optional<std::string> Label(std::int64_t at, std::int64_t step, int decimals, bool clock,
                                 std::string& lastDate) {
    if (!clock) {
        return SecondsLabel(at, decimals);
    }
    const std::optional<std::int64_t> second = FloorTo(at, kSecond);
    if (!second) {
        return std::nullopt;
    }
    const auto whole = static_cast<std::time_t>(*second / kSecond);
    std::tm day{};
    if (::gmtime_r(&whole, &day) == nullptr) {
        return std::nullopt;
    }
    char date[64];
    char time[64];
    if (std::strftime(date, sizeof date, "%Y-%m-%d", &day) == 0 ||
        std::strftime(time, sizeof time, "%H:%M:%S", &day) == 0) {
        return std::nullopt;
    }
    if (step >= 86400 * kSecond) {
        lastDate = date;
        return lastDate;
    }
    std::string label = date != lastDate ? std::string(date) + " " : std::string();
    lastDate = date;
    label += time;
    if (decimals > 0) {
        label += SecondsLabel(at - *second, decimals).substr(1);
        label.resize(label.size() - 2);  // without " s"
    }
    return label;
}

}  // namespace

std::vector<RulerTick> RulerTicks(std::int64_t t0, std::int64_t t1, int width,
                                  std::int64_t frequency, std::int64_t origin,
                                  const std::optional<WallClock>& wallClock, int spacing) {
    std::vector<RulerTick> ruler;
    if (t1 <= t0 || width <= 0 || frequency <= 0 || frequency > kFastestCounter || spacing <= 0) {
        return ruler;
    }
    const std::optional<std::int64_t> difference = Less(t1, t0);
    const std::optional<std::int64_t> span =
        difference ? Nanoseconds(*difference, frequency) : std::nullopt;
    if (!span) {
        return ruler;
    }
    // The shortest step that leaves `spacing` pixels: span x spacing / width, rounded up.
    const double least = static_cast<double>(*span) * spacing / width;
    if (least > 1e17) {
        return ruler;
    }
    const auto [step, decimals] =
        StepOf(static_cast<std::int64_t>(std::ceil(least)), wallClock.has_value());

    // Times are counted from `base`: the origin, or midnight of 1970-01-01 in local time.
    std::int64_t base = origin;
    if (wallClock) {
        const std::optional<std::int64_t> atT0 = wallClock->UnixNanosecondsAt(t0, frequency);
        const std::optional<std::int64_t> second = atT0 ? FloorTo(*atT0, kSecond) : std::nullopt;
        if (!second) {
            return ruler;
        }
        const auto whole = static_cast<std::time_t>(*second / kSecond);
        std::tm local{};
        std::int64_t zoneOffset = 0;  // local time less UTC, in nanoseconds
        if (::localtime_r(&whole, &local) != nullptr) {
            zoneOffset = static_cast<std::int64_t>(local.tm_gmtoff) * kSecond;
        }
        std::int64_t localStart = 0;
        if (__builtin_add_overflow(wallClock->unixNanoseconds, zoneOffset, &localStart)) {
            return ruler;
        }
        const std::optional<std::int64_t> startTicks = Ticks(localStart, frequency);
        const std::optional<std::int64_t> wallBase =
            startTicks ? Less(wallClock->ticks, *startTicks) : std::nullopt;
        if (!wallBase) {
            return ruler;
        }
        base = *wallBase;
    }
    const std::optional<std::int64_t> fromTicks = Less(t0, base);
    const std::optional<std::int64_t> toTicks = Less(t1, base);
    const std::optional<std::int64_t> from =
        fromTicks ? Nanoseconds(*fromTicks, frequency) : std::nullopt;
    const std::optional<std::int64_t> to =
        toTicks ? Nanoseconds(*toTicks, frequency) : std::nullopt;
    const std::optional<std::int64_t> first = from ? FloorTo(*from, step) : std::nullopt;
    if (!first || !to) {
        return ruler;
    }
    std::string lastDate;
    for (std::int64_t at = *first; at < *to;) {
        const std::optional<std::int64_t> offset = Ticks(at, frequency);
        std::int64_t ticks = 0;
        if (at >= *from && offset && !__builtin_add_overflow(base, *offset, &ticks)) {
            std::optional<std::string> label =
                Label(at, step, decimals, wallClock.has_value(), lastDate);
            if (label) {
                ruler.push_back({ticks, std::move(*label)});
            }
        }
        if (__builtin_add_overflow(at, step, &at)) {
            break;
        }
    }
    return ruler;
}

}  // namespace korvane
