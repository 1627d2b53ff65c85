#include "ResponseTimeSeries.h"

#include <algorithm>

namespace korvane {

namespace {

double Milliseconds(std::int64_t ticks, std::int64_t frequency) {
    return frequency > 0 ? static_cast<double>(ticks) * 1000.0 / static_cast<double>(frequency)
                         : 0.0;
}

}  // namespace

void ResponseTimeSeries::Add(const AnalysedFrame& row) {
    const std::optional<std::int64_t> time = CountedResponseTime(row);
    if (!time) {
        return;
    }
    byFunction_[{row.modbus->unit, row.modbus->function}].push_back(
        {row.frame.firstTicks, *time, row.frame.firstRecord});
}

std::span<const ResponseTimePoint> ResponseTimeSeries::Points(int unit, int function) const {
    const auto found = byFunction_.find({unit, function});
    if (found == byFunction_.end()) {
        return {};
    }
    return found->second;
}

std::optional<Percentiles> ResponseTimeSeries::PercentilesOf(
    std::span<const ResponseTimePoint> points) {
    if (points.empty()) {
        return std::nullopt;
    }
    // A copy of the times: the points keep their order.
    std::vector<std::int64_t> times(points.size());
    std::transform(points.begin(), points.end(), times.begin(),
                   [](const ResponseTimePoint& point) { return point.responseTicks; });
    return NearestRankPercentiles(times.begin(), times.end());
}

std::optional<Histogram> ResponseTimeSeries::HistogramOf(std::span<const ResponseTimePoint> points,
                                                         Histogram::Scale scale,
                                                         std::int64_t frequency,
                                                         std::size_t about) {
    std::optional<std::int64_t> least;
    std::optional<std::int64_t> most;
    for (const ResponseTimePoint& point : points) {
        const std::int64_t time = point.responseTicks;
        if (scale == Histogram::Scale::Logarithmic && time <= 0) {
            continue;  // counted below the bins
        }
        least = least ? std::min(*least, time) : time;
        most = most ? std::max(*most, time) : time;
    }
    if (!least) {
        return std::nullopt;
    }
    std::optional<Histogram> histogram = Histogram::For(scale, Milliseconds(*least, frequency),
                                                        Milliseconds(*most, frequency), about);
    if (histogram) {
        Count(points, frequency, *histogram);
    }
    return histogram;
}

void ResponseTimeSeries::Count(std::span<const ResponseTimePoint> points, std::int64_t frequency,
                               Histogram& histogram) {
    for (const ResponseTimePoint& point : points) {
        histogram.Add(Milliseconds(point.responseTicks, frequency));
    }
}

}  // namespace korvane
