#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "BoxCategory.h"
#include "BoxTotals.h"
#include "TimelineBox.h"
#include "TimelineTicks.h"

namespace korvane {

// A box few enough of its kind are near it to be drawn by itself.
struct ShownBox {
    std::size_t index = 0;  // on its lane
    std::int64_t start = 0;
    std::int64_t end = 0;
    std::uint64_t item = 0;
    std::uint32_t byteCount = 0;
    BoxCategory category = BoxCategory::Sound;
    std::optional<BoxRef> partner;
    // Its bytes, when each has room to be written (and the timeline has a source for them).
    std::vector<std::uint8_t> bytes;
};

// A pixel column with too many boxes to draw one by one: the boxes that begin in it, summed.
struct ColumnSummary {
    int column = 0;
    BoxTotals totals;
    std::size_t first = 0;  // the first box's index on its lane; the last is first + count - 1
    std::int64_t firstStart = 0;
    std::int64_t lastEnd = 0;
};

// The ticks of one kind in one pixel column: the first of them and how many.
struct ShownTick {
    int column = 0;
    TickKind kind = TickKind::LineError;
    TimelineTick first;
    std::size_t count = 0;
};

struct LaneColumns {
    std::vector<ShownBox> boxes;  // in time order
    std::vector<ColumnSummary> summaries;
    std::vector<ShownTick> ticks;
};

// What a view of `columns` pixel columns over [t0, t1) draws, lane by lane.
struct TimelineColumns {
    std::int64_t t0 = 0;
    std::int64_t t1 = 0;
    int columns = 0;
    std::array<LaneColumns, 2> lanes;
};

}  // namespace korvane
