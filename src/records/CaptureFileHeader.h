#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "LineSettings.h"

namespace korvane {

class ByteReader;

// What a capture file holds ahead of its records.
struct CaptureFileHeader {
    std::uint32_t fileVersion = 0;
    // Both channels' line settings; absent in a file of version 0.
    std::optional<std::array<LineSettings, 2>> lineSettings;
    // Absent in files of versions 0 and 1.
    std::optional<std::int64_t> counterFrequency;
    std::uint64_t recordCount = 0;
    // The count holds the mark of a recording that never finished: how many records follow is
    // not known.
    bool interrupted = false;
    // Offsets of the record count and of the first record entry.
    std::uint64_t countOffset = 0;
    std::uint64_t recordsOffset = 0;

    // Reads the header from the start of a file image; throws CaptureFileError (EndOfFile) when
    // the image ends inside it.
    [[nodiscard]] static CaptureFileHeader Read(ByteReader& in);
};

}  // namespace korvane
