#pragma once

#include <string>

namespace korvane {

// Tab-separated lines laid out for a fixed-pitch font: each block of lines (blocks are parted
// by an empty line) gets its columns padded with spaces to the widest cell of the block, two
// spaces apart.
[[nodiscard]] std::string AlignColumns(const std::string& tabbed);

}  // namespace korvane
