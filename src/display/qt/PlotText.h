#pragma once

#include <QString>
#include <QValueAxis>
#include <cmath>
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

// An axis of seconds over [start, end] and a hundredth of it more either side, so that the
// first and the last point are inside the plot (a second where they are one instant); a
// capture's time is not rounded out to a whole decade.
[[nodiscard]] inline QValueAxis* TimeAxis(double start, double end, const QString& title) {
    auto* axis = new QValueAxis;
    axis->setTitleText(title);
    const double margin = end > start ? (end - start) / 100 : 0.5;
    axis->setRange(start - margin, end + margin);
    // Ticks at round seconds: 1, 2 or 5 times a power of ten apart, about eight of them.
    const double wanted = (end + margin - (start - margin)) / 8;
    const double power = std::pow(10.0, std::floor(std::log10(wanted)));
    double interval = 10 * power;
    for (const double step : {1.0, 2.0, 5.0}) {
        if (step * power >= wanted) {
            interval = step * power;
            break;
        }
    }
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0);
    axis->setTickInterval(interval);
    axis->setLabelFormat("%.6g");
    return axis;
}

}  // namespace korvane::plotText
