#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "AnalysedFrame.h"
#include "MapShortcut.h"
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
        std::int64_t firstTicks = 0;
        std::int64_t lastTicks = 0;
    };

    FrameStatistics() = default;
    // The counts are moved, never copied: the entries used most are remembered by address.
    FrameStatistics(const FrameStatistics&) = delete;
    FrameStatistics& operator=(const FrameStatistics&) = delete;
    FrameStatistics(FrameStatistics&& other) noexcept { *this = std::move(other); }
    FrameStatistics& operator=(FrameStatistics&& other) noexcept;
    ~FrameStatistics() = default;

    void Add(const AnalysedFrame& frame);

    // By (unit, function).
    [[nodiscard]] const std::map<std::pair<int, int>, Transactions>& ByFunction() const {
        return byFunction_;
    }
    [[nodiscard]] const std::map<std::int32_t, PortCounts>& ByPort() const { return byPort_; }

    // The table as text, one line per unit and function, then one per port (tab-separated,
    // times in milliseconds); `frequency` is the capture's counter frequency. Finding the
    // medians reorders each function's response times where they lie.
    [[nodiscard]] std::string Table(std::int64_t frequency);

  private:
    std::map<std::pair<int, int>, Transactions> byFunction_;
    std::map<std::int32_t, PortCounts> byPort_;
    MapShortcut<std::int32_t, PortCounts> ports_;
    MapShortcut<std::pair<int, int>, Transactions> functions_;
};

}  // namespace korvane
