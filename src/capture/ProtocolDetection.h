#pragma once

#include "LineSettings.h"

namespace korvane {

// One protocol-detection step: the next of the fifteen (parity, byte size) combinations (odd,
// even, mark, space, none; 6, 7, 8 bits each) at the same speed, or, after the last combination
// (or from one not in the list), the first combination at the next speed of the speed list (110
// after 57600 or after a speed not in the list). The stop bits stay, except that one and a half
// (which exist only with 5 data bits) become two with the 6 to 8 bits detection moves to.
[[nodiscard]] LineSettings NextDetectionSettings(const LineSettings& current);

}  // namespace korvane
