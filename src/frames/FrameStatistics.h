#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "AnalysedFrame.h"
#include "ResponseTimes.h"

namespace korvane {

// Counts of a capture's frames: per Modbus unit and function the requests, responses,
// exceptions, CRC errors and unanswered requests with the response times; per port the bytes
// and frames and the time they span.
class FrameStatistics {
  public:
    struct Transactions {
        std::uint64_t requests = 0;
        std::uint64_t responses = 0;
        std::uint64_t exceptions = 0;
        std::uint64_t crcErrors = 0;
        std::uint64_t noResponses = 0;
        std::uint64_t unexpected = 0;
        ResponseTimes responseTimes;
    };
    struct PortCounts {
        std::int32_t port = 0;
        std::uint64_t bytes = 0;
        std::uint64_t frames = 0;
        std::uint64_t badChecks = 0;  // frames whose CRC or checksum does not hold
    };

    void Add(const AnalysedFrame& frame);

    // By (unit, function).
    [[nodiscard]] const std::map<std::pair<int, int>, Transactions>& ByFunction() const {
        return byFunction_;
    }
    [[nodiscard]] const std::map<std::int32_t, PortCounts>& ByPort() const { return byPort_; }

    // The table as text, one line per Modbus unit and function (where there are Modbus frames),
    // then one per port (tab-separated, times in milliseconds, rates over the time all the
    // frames span); `frequency` is the capture's counter frequency. Finding the medians reorders
    // each function's response times where they lie.
    [[nodiscard]] std::string Table(std::int64_t frequency);
    // The response times' percentiles, one line per Modbus unit and function that has times
    // (tab-separated: the unit, the function, how many times, then the 50th, 95th and 99th
    // percentiles by nearest rank and the most, in milliseconds), under a heading; empty where
    // no function has times. Reorders the times as Table does.
    [[nodiscard]] std::string PercentileTable(std::int64_t frequency);
    // What a user reads of the frames: the table, then, after an empty line, the percentiles
    // where any function has response times (kovtool stats and the window's Statistics).
    [[nodiscard]] std::string Report(std::int64_t frequency);

  private:
    std::map<std::pair<int, int>, Transactions> byFunction_;
    std::map<std::int32_t, PortCounts> byPort_;
    std::int64_t firstTicks_ = INT64_MAX;  // of every frame
    std::int64_t lastTicks_ = INT64_MIN;
};

}  // namespace korvane
