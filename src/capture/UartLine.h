#pragma once

#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

#include "LineSettings.h"
#include "SimulatedEndpoint.h"

namespace korvane {

// One direction of a serial wire at bit level. A sender puts frames on the line at its own line
// settings (start bit low, data bits least significant first, parity bit, stop bits high); a
// receiver walks the line at its own settings as a UART does: it waits for a falling edge and
// samples the middle of each bit at its own bit period. So a receiver at the wrong speed sees
// framing errors and garbage, one at the wrong parity sees parity errors, and one whose frame
// happens to have the same length sees plausible but wrong bytes, as on real wire.
// Times are in nanoseconds.
class UartLine {
  public:
    // Sends the bytes back to back from `at`, or from the end of what is already on the line;
    // returns the time the last stop bit ends.
    std::int64_t Send(std::int64_t at, const std::vector<std::uint8_t>& bytes,
                      const LineSettings& settings);
    // Holds the line low for `duration`.
    std::int64_t SendBreak(std::int64_t at, std::int64_t duration);

    // The frames that a receiver at `settings` completes before `until`, in order.
    [[nodiscard]] std::vector<ReceivedByte> Receive(std::int64_t until,
                                                    const LineSettings& settings);

    [[nodiscard]] bool IsLowAt(double time) const;

  private:
    void AddLow(std::int64_t begin, std::int64_t end);

    std::deque<std::pair<std::int64_t, std::int64_t>> lows_;  // [begin, end), ordered, disjoint
    std::int64_t lineFree_ = 0;
    double searchFrom_ = 0;  // where the receiver looks for the next falling edge
};

}  // namespace korvane
