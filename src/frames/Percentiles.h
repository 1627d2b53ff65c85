#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace korvane {

// The 50th, 95th and 99th percentiles and the greatest of a set of times, by nearest rank: the
// p-th percentile of n times is the k-th smallest, k = ceil(p * n / 100), so that it is always
// one of the times (for an even count the 50th is the lower of the two middle times, where a
// median halfway between them would be a time nobody waited).
struct Percentiles {
    std::int64_t p50 = 0;
    std::int64_t p95 = 0;
    std::int64_t p99 = 0;
    std::int64_t most = 0;
};

// The position (from 0) of the p-th percentile of `count` times by nearest rank; count > 0.
[[nodiscard]] constexpr std::size_t NearestRankIndex(std::size_t count, std::size_t percent) {
    const std::size_t rank = (count / 100) * percent + ((count % 100) * percent + 99) / 100;
    return rank == 0 ? 0 : rank - 1;
}

// The percentiles of the times in [first, last), at least one; reorders them where they lie
// (their order means nothing), in time linear in their count.
template <std::random_access_iterator Iterator>
[[nodiscard]] Percentiles NearestRankPercentiles(Iterator first, Iterator last) {
    const auto count = static_cast<std::size_t>(last - first);
    Percentiles result;
    // Each rank is found among the times at or above the one before.
    std::size_t from = 0;
    const auto at = [&](std::size_t index) {
        std::nth_element(first + static_cast<std::ptrdiff_t>(from),
                         first + static_cast<std::ptrdiff_t>(index), last);
        from = index;
        return first[static_cast<std::ptrdiff_t>(index)];
    };
    result.p50 = at(NearestRankIndex(count, 50));
    result.p95 = at(NearestRankIndex(count, 95));
    result.p99 = at(NearestRankIndex(count, 99));
    result.most = *std::max_element(first + static_cast<std::ptrdiff_t>(from), last);
    return result;
}

}  // namespace korvane
