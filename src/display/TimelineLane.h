#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <vector>

#include "BoxCategory.h"
#include "BoxTotals.h"
#include "LargeBlockArray.h"
#include "TimelineBox.h"

namespace korvane {

// The boxes of one channel in the order they began, with running totals every kBlock boxes so
// that what any run of boxes adds up to (a pixel column's worth, however many) is found from the
// totals at its two ends and at most 2 x kBlock boxes beside them, and a box at a time is found
// in the block starts (small enough to stay in the cache) and one block.
class TimelineLane {
  public:
    static constexpr std::size_t kBlock = 64;

    // `characterTicks`: how long one character takes on this lane's line.
    explicit TimelineLane(std::int64_t characterTicks);

    // A box after those already there; one that begins before the latest start is put at that
    // start, so that the boxes stay in order. Throws std::bad_alloc, the lane unchanged.
    std::size_t Add(std::int64_t start, std::uint64_t item, std::uint32_t byteCount,
                    std::uint32_t status);
    // Gives box `index` more status bits (a request found answered or unanswered later).
    void AddStatus(std::size_t index, std::uint32_t status);
    void Join(std::size_t index, int partnerLane, std::size_t partnerIndex);

    [[nodiscard]] std::size_t Size() const { return boxes_.size(); }
    [[nodiscard]] const TimelineBox& Box(std::size_t index) const { return boxes_[index]; }
    [[nodiscard]] std::int64_t CharacterTicks() const { return characterTicks_; }
    [[nodiscard]] std::int64_t LineTicks(const TimelineBox& box) const {
        return static_cast<std::int64_t>(box.byteCount) * characterTicks_;
    }
    // Its end, at the counter's last tick at the latest.
    [[nodiscard]] std::int64_t End(const TimelineBox& box) const {
        const std::int64_t ticks = LineTicks(box);
        return box.start > std::numeric_limits<std::int64_t>::max() - ticks
                   ? std::numeric_limits<std::int64_t>::max()
                   : box.start + ticks;
    }
    [[nodiscard]] BoxCategory Category(std::size_t index) const {
        return CategoryOfStatus(boxes_[index].status);
    }
    [[nodiscard]] std::optional<BoxRef> Partner(std::size_t index) const;

    // The first box that begins at or after `ticks` (Size() when none does).
    [[nodiscard]] std::size_t FirstStartingAtOrAfter(std::int64_t ticks) const;
    // The first box whose item is `item` or later (Size() when none is).
    [[nodiscard]] std::size_t FirstItemAtOrAfter(std::uint64_t item) const;
    // What the boxes before `index` add up to.
    [[nodiscard]] BoxTotals TotalsBefore(std::size_t index) const;
    // The box on the line at `ticks` (from its start up to, not including, its end); else the
    // nearest one within `slackTicks` of it (the earlier one of two as near).
    [[nodiscard]] std::optional<std::size_t> BoxAt(std::int64_t ticks,
                                                   std::int64_t slackTicks = 0) const;

  private:
    // The first index in [from, to) whose box does not satisfy `before` (boxes in order).
    template <typename Before>
    [[nodiscard]] std::size_t PartitionPoint(std::size_t from, std::size_t to,
                                             Before&& before) const {
        while (from < to) {
            const std::size_t middle = from + (to - from) / 2;
            if (before(boxes_[middle])) {
                from = middle + 1;
            } else {
                to = middle;
            }
        }
        return from;
    }

    std::int64_t characterTicks_;
    // In large blocks: growing never copies the boxes (no pause of a live view), nor needs them
    // all in one run of memory.
    LargeBlockArray<TimelineBox> boxes_;
    std::vector<std::int64_t> blockStarts_;  // the start of box kBlock x k
    std::vector<BoxTotals> blockTotals_;     // the totals of the boxes before kBlock x k
    BoxTotals totals_;                       // of every box
};

}  // namespace korvane
