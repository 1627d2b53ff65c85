#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "AnalysedFrame.h"
#include "Histogram.h"
#include "Percentiles.h"

namespace korvane {

// One answered request: when it began, how long its answer took, and its first record (where
// its row is).
struct ResponseTimePoint {
    std::int64_t atTicks = 0;  // the request's first byte
    std::int64_t responseTicks = 0;
    std::uint64_t record = 0;
};

// The response times of a capture per Modbus unit and function, each with the time of its
// request, in the order the requests came: what the response-time plots draw. The times are the
// ones FrameStatistics counts (CountedResponseTime).
class ResponseTimeSeries {
  public:
    using Key = std::pair<int, int>;  // unit, function

    void Add(const AnalysedFrame& row);

    [[nodiscard]] const std::map<Key, std::vector<ResponseTimePoint>>& ByFunction() const {
        return byFunction_;
    }
    // The points of one unit and function; none where it has no times.
    [[nodiscard]] std::span<const ResponseTimePoint> Points(int unit, int function) const;

    // The percentiles of the points' times (nearest rank); none for no points.
    [[nodiscard]] static std::optional<Percentiles> PercentilesOf(
        std::span<const ResponseTimePoint> points);
    // A histogram of the points' times in milliseconds (`frequency` ticks a second), with bins
    // chosen for their range (Histogram::For; on the logarithmic scale from the least time above
    // zero); none for no points, or no time above zero on the logarithmic scale.
    [[nodiscard]] static std::optional<Histogram> HistogramOf(
        std::span<const ResponseTimePoint> points, Histogram::Scale scale, std::int64_t frequency,
        std::size_t about = 50);
    // The same points counted in bins given.
    static void Count(std::span<const ResponseTimePoint> points, std::int64_t frequency,
                      Histogram& histogram);

  private:
    std::map<Key, std::vector<ResponseTimePoint>> byFunction_;
};

}  // namespace korvane
