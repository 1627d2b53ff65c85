/*
 * Screens line settings before the port applies them; a refusal makes SetState return false with
 * its stored state unchanged.
 */
#include "PortState.h"

#include "ChannelSettings.h"

namespace korvane {

bool IsAcceptedLine(const LineSettings& line) {
    if (line.baudRate == 0 || line.byteSize < 5 || line.byteSize > 8 ||
        line.parity > parity::kSpace) {
        return false;
    }
    switch (line.stopBits) {
        case stopBits::kOne:
            return true;
        case stopBits::kOneAndHalf:
            return line.byteSize == 5;
        case stopBits::kTwo:
            return line.byteSize != 5;
        // A stop-bit code outside the three known ones is refused.
        default:
            return false;
    }
}

}  // namespace korvane
