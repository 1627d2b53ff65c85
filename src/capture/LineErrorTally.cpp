/*
 * Keeps running totals per source and compares them with a shared reported total, one for errors
 * and one for breaks, so the order in which the two sources are called does not matter.
 */
#include "LineErrorTally.h"

#include "CommBits.h"

namespace korvane {

std::uint32_t LineErrorTally::FromCounters(std::uint32_t frame, std::uint32_t parity,
                                           std::uint32_t breaks, std::uint32_t otherErrors) {
    std::uint32_t report = otherErrors;
    // Widened before adding, so the sum of two 32-bit counts cannot wrap.
    counterErrors_ += static_cast<std::uint64_t>(frame) + parity;
    if (counterErrors_ > reportedErrors_) {
        reportedErrors_ = counterErrors_;
        report |= (frame != 0 ? lineError::kFrame : 0) | (parity != 0 ? lineError::kRxParity : 0);
    }
    counterBreaks_ += breaks;
    if (counterBreaks_ > reportedBreaks_) {
        reportedBreaks_ = counterBreaks_;
        report |= lineError::kBreak;
    }
    return report;
}

std::uint32_t LineErrorTally::FromMarks(std::uint32_t errorBytes, std::uint32_t breaks,
                                        bool lineHasParity) {
    std::uint32_t report = 0;
    markErrors_ += errorBytes;
    // If the counters already reported one error, a first marked byte makes this 1 > 1 and stays
    // silent; a second gives 2 > 1 and reports.
    if (markErrors_ > reportedErrors_) {
        reportedErrors_ = markErrors_;
        report |= lineHasParity ? lineError::kRxParity : lineError::kFrame;
    }
    markBreaks_ += breaks;
    if (markBreaks_ > reportedBreaks_) {
        reportedBreaks_ = markBreaks_;
        report |= lineError::kBreak;
    }
    return report;
}

}  // namespace korvane
