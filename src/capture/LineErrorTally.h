#pragma once

#include <cstdint>

namespace korvane {

// Line errors seen by two sources that may both see the same error: the driver's error counters
// (where it keeps them) and the error marks in the byte stream. Each source adds up what it saw;
// an error is reported when either total goes beyond what was reported already, so one error that
// both see is reported once, and a driver whose counters stay at zero still reports the marks.
class LineErrorTally {
  public:
    // What the counters counted since the last call; returns the line-error bits to report.
    // `otherErrors` (overruns, buffer overruns) have no mark and are always reported.
    [[nodiscard]] std::uint32_t FromCounters(std::uint32_t frame, std::uint32_t parity,
                                             std::uint32_t breaks, std::uint32_t otherErrors);
    // What the marks showed: bytes marked as received with an error, and breaks. A marked byte
    // is a parity error on a line with parity, a framing error without.
    [[nodiscard]] std::uint32_t FromMarks(std::uint32_t errorBytes, std::uint32_t breaks,
                                          bool lineHasParity);

  private:
    std::uint64_t counterErrors_ = 0;
    std::uint64_t markErrors_ = 0;
    std::uint64_t reportedErrors_ = 0;
    std::uint64_t counterBreaks_ = 0;
    std::uint64_t markBreaks_ = 0;
    std::uint64_t reportedBreaks_ = 0;
};

}  // namespace korvane
