#include "TimelineLane.h"

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

constexpr std::int64_t kMost = std::numeric_limits<std::int64_t>::max();

// How far `later` is after `earlier`, at most kMost.
std::int64_t Distance(std::int64_t later, std::int64_t earlier) {
    const std::uint64_t distance =
        static_cast<std::uint64_t>(later) - static_cast<std::uint64_t>(earlier);
    return distance > static_cast<std::uint64_t>(kMost) ? kMost
                                                        : static_cast<std::int64_t>(distance);
}

}  // namespace

TimelineLane::TimelineLane(std::int64_t characterTicks)
    // A character of more than 2^31 ticks (2 s at a nanosecond counter) is no line's: the
    // bound keeps the longest frame's time within the counter.
    : characterTicks_(std::clamp<std::int64_t>(characterTicks, 0, std::int64_t{1} << 31)) {}

std::size_t TimelineLane::Add(std::int64_t start, std::uint64_t item, std::uint32_t byteCount,
                              std::uint32_t status) {
    if (!boxes_.empty()) {
        start = std::max(start, boxes_.back().start);
    }
    const std::size_t index = boxes_.size();
    const bool blockBegins = index % kBlock == 0;
    if (blockBegins) {
        blockStarts_.push_back(start);
        try {
            blockTotals_.push_back(totals_);
        } catch (...) {
            blockStarts_.pop_back();
            throw;
        }
    }
    try {
        boxes_.push_back({start, item, byteCount, status, 0, 0});
    } catch (...) {
        if (blockBegins) {
            blockStarts_.pop_back();
            blockTotals_.pop_back();
        }
        throw;
    }
    totals_.Add(CategoryOfStatus(status), byteCount, LineTicks(boxes_.back()));
    return index;
}

void TimelineLane::AddStatus(std::size_t index, std::uint32_t status) {
    if (index >= boxes_.size()) {
        return;
    }
    TimelineBox& box = boxes_[index];
    const BoxCategory before = CategoryOfStatus(box.status);
    box.status |= status;
    const BoxCategory after = CategoryOfStatus(box.status);
    if (before == after) {
        return;
    }
    // The totals of every block after it (few: a request is amended soon after it came).
    const auto move = [&](BoxTotals& totals) {
        --totals.counts[static_cast<std::size_t>(before)];
        ++totals.counts[static_cast<std::size_t>(after)];
    };
    for (std::size_t block = index / kBlock + 1; block < blockTotals_.size(); ++block) {
        move(blockTotals_[block]);
    }
    move(totals_);
}

void TimelineLane::Join(std::size_t index, int partnerLane, std::size_t partnerIndex) {
    if (index >= boxes_.size() || partnerIndex >= std::size_t{0xFFFF'FFFF}) {
        return;  // beyond what a box keeps: left unjoined
    }
    TimelineBox& box = boxes_[index];
    box.partner = static_cast<std::uint32_t>(partnerIndex + 1);
    box.partnerLane = static_cast<std::uint8_t>(partnerLane);
}

std::optional<BoxRef> TimelineLane::Partner(std::size_t index) const {
    if (index >= boxes_.size()) {
        return std::nullopt;
    }
    const TimelineBox& box = boxes_[index];
    if (box.partner == 0) {
        return std::nullopt;
    }
    return BoxRef{box.partnerLane, std::size_t{box.partner} - 1};
}

std::size_t TimelineLane::FirstStartingAtOrAfter(std::int64_t ticks) const {
    // The first block that begins at or after `ticks`: the box is in the block before it.
    const auto block = std::lower_bound(blockStarts_.begin(), blockStarts_.end(), ticks);
    const auto blockIndex = static_cast<std::size_t>(block - blockStarts_.begin());
    if (blockIndex == 0) {
        return 0;
    }
    const std::size_t from = (blockIndex - 1) * kBlock;
    const std::size_t to = std::min(boxes_.size(), blockIndex * kBlock);
    return PartitionPoint(from, to, [ticks](const TimelineBox& box) { return box.start < ticks; });
}

std::size_t TimelineLane::FirstItemAtOrAfter(std::uint64_t item) const {
    return PartitionPoint(0, boxes_.size(),
                          [item](const TimelineBox& box) { return box.item < item; });
}

BoxTotals TimelineLane::TotalsBefore(std::size_t index) const {
    index = std::min(index, boxes_.size());
    if (index == boxes_.size()) {
        return totals_;
    }
    const std::size_t block = index / kBlock;
    BoxTotals totals = blockTotals_[block];
    for (std::size_t i = block * kBlock; i < index; ++i) {
        const TimelineBox& box = boxes_[i];
        totals.Add(CategoryOfStatus(box.status), box.byteCount, LineTicks(box));
    }
    return totals;
}

std::optional<std::size_t> TimelineLane::BoxAt(std::int64_t ticks, std::int64_t slackTicks) const {
    // Boxes of a serial line seldom overlap; where stamps make them, the later one is on top.
    // The boxes before `after` begin at or before `ticks`.
    const std::size_t after = ticks == kMost ? boxes_.size() : FirstStartingAtOrAfter(ticks + 1);
    std::optional<std::size_t> nearest;
    std::int64_t nearestDistance = 0;
    const auto consider = [&](std::size_t index) {
        const TimelineBox& box = boxes_[index];
        const std::int64_t end = End(box);
        std::int64_t distance = 0;
        if (ticks < box.start) {
            distance = Distance(box.start, ticks);
        } else if (ticks >= end) {
            // The end itself is the first tick past the box.
            distance = std::min(kMost - 1, Distance(ticks, end)) + 1;
        }
        if (distance <= slackTicks && (!nearest || distance < nearestDistance)) {
            nearest = index;
            nearestDistance = distance;
        }
    };
    if (after > 0) {
        consider(after - 1);
        if (nearest && nearestDistance == 0) {
            return nearest;
        }
    }
    if (after < boxes_.size()) {
        consider(after);
    }
    return nearest;
}

}  // namespace korvane
