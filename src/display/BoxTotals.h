#pragma once

#include <array>
#include <cstdint>

#include "BoxCategory.h"

namespace korvane {

// What a run of a lane's boxes adds up to: how many of each category, their bytes, and the
// time those bytes took on the line.
struct BoxTotals {
    std::array<std::uint64_t, kBoxCategoryCount> counts{};
    std::uint64_t bytes = 0;
    std::uint64_t lineTicks = 0;

    [[nodiscard]] std::uint64_t Count() const {
        std::uint64_t count = 0;
        for (const std::uint64_t each : counts) {
            count += each;
        }
        return count;
    }
    [[nodiscard]] std::uint64_t Count(BoxCategory category) const {
        return counts[static_cast<std::size_t>(category)];
    }
    void Add(BoxCategory category, std::uint32_t byteCount, std::int64_t ticks) {
        ++counts[static_cast<std::size_t>(category)];
        bytes += byteCount;
        lineTicks += static_cast<std::uint64_t>(ticks);
    }
    // What `later` has beyond `earlier` (totals of a longer run less those of its beginning).
    [[nodiscard]] static BoxTotals Between(const BoxTotals& earlier, const BoxTotals& later) {
        BoxTotals totals;
        for (std::size_t i = 0; i < kBoxCategoryCount; ++i) {
            totals.counts[i] = later.counts[i] - earlier.counts[i];
        }
        totals.bytes = later.bytes - earlier.bytes;
        totals.lineTicks = later.lineTicks - earlier.lineTicks;
        return totals;
    }
    friend bool operator==(const BoxTotals&, const BoxTotals&) = default;
};

}  // namespace korvane
