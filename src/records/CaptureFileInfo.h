#pragma once

#include <cstdint>
#include <optional>

namespace korvane {

// What a capture file said about itself while it was read.
struct CaptureFileInfo {
    // Absent for a file of 0 bytes, which opens as an empty capture without being read.
    std::optional<std::uint32_t> fileVersion;
    // The schema of the first class entry; absent when the file holds no record.
    std::optional<std::uint16_t> recordSchema;
    std::uint64_t recordCount = 0;
};

}  // namespace korvane
