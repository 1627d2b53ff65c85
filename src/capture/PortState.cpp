/*
 * Checks line settings before a backend applies them, and words the refusal when stop bits and
 * data bits do not fit together.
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
        default:
            return false;
    }
}

// Any value but kOneAndHalf is worded as "2", so call it only when the stop bits caused the
// refusal.
std::string DescribeRefusedStopBits(const LineSettings& line) {
    return std::string("a port does not take ") +
           (line.stopBits == stopBits::kOneAndHalf ? "1.5" : "2") + " stop bits with " +
           std::to_string(line.byteSize) + " data bits (" + kStopBitsRule + ")";
}

}  // namespace korvane
