/*
 * Stateless translation of waiting bytes and changed modem lines into event bits, which the port
 * then filters by its mask.
 */
#include "PortEvents.h"

#include <algorithm>

#include "CommBits.h"

namespace korvane::portEvents {

std::uint32_t FromReceived(std::span<const std::uint8_t> input, char eventChar) {
    if (input.empty()) {
        return 0;
    }
    // The cast matters where char is signed: an event character of FF would otherwise compare as
    // -1 and match no byte.
    const bool flagged =
        eventChar != 0 &&
        std::find(input.begin(), input.end(), static_cast<std::uint8_t>(eventChar)) != input.end();
    return event::kRxChar | (flagged ? event::kRxFlag : 0);
}

std::uint32_t FromModemChange(std::uint32_t changedLines) {
    return ((changedLines & modemLine::kCtsOn) != 0 ? event::kCts : 0) |
           ((changedLines & modemLine::kDsrOn) != 0 ? event::kDsr : 0) |
           ((changedLines & modemLine::kRlsdOn) != 0 ? event::kRlsd : 0) |
           ((changedLines & modemLine::kRingOn) != 0 ? event::kRing : 0);
}

}  // namespace korvane::portEvents
