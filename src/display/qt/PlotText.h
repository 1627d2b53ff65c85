#pragma once

#include <QString>
#include <cstdint>

namespace korvane::plotText {

// A response time in milliseconds to the microsecond, as the frames view's Response column.
[[nodiscard]] inline QString Milliseconds(std::int64_t ticks, std::int64_t frequency) {
    return QString::number(static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency),
                           'f', 3);
}
// Seconds since the capture's first record, as a plot's time axis counts them.
[[nodiscard]] inline double Seconds(std::int64_t ticks, std::int64_t origin,
                                    std::int64_t frequency) {
    return static_cast<double>(ticks - origin) / static_cast<double>(frequency);
}
// A response time as a plot's value axis counts them: milliseconds.
[[nodiscard]] inline double MillisecondsValue(std::int64_t ticks, std::int64_t frequency) {
    return static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency);
}

}  // namespace korvane::plotText
