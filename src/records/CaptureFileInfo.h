#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

// What a capture file said about itself while it was read.
struct CaptureFileInfo {
    // Absent for a file of 0 bytes, which opens as an empty capture without being read.
    std::optional<std::uint32_t> fileVersion;
    // The schema of the first class entry; absent when the file holds no record.
    std::optional<std::uint16_t> recordSchema;
    std::uint64_t recordCount = 0;
    // An interrupted recording read as far as its records are complete: the bytes left out after
    // the last complete record, and why they are not a record.
    bool interrupted = false;
    std::uint64_t droppedBytes = 0;
    std::string droppedReason;
    // Why the marks after the last record were left out (they are damaged); empty when they were
    // read or there were none. The records are read whatever the marks are.
    std::string marksProblem;
};

}  // namespace korvane
