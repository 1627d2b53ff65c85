#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "CaptureMarks.h"
#include "WallClock.h"

namespace korvane {

class RecordStore;

// The records a capture held at one moment: numbers [first, end) of `store`, which never change
// once stored, so that they are read without the document's lock (the holder keeps the store
// alive while it needs it), with what goes with them in a file.
struct RecordSnapshot {
    std::shared_ptr<const RecordStore> store;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::optional<WallClock> wallClock;
    std::int64_t counterFrequency = 0;
    CaptureMarks marks;  // of the records' numbers

    [[nodiscard]] std::uint64_t size() const { return end - first; }
};

}  // namespace korvane
