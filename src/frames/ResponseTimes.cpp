#include "ResponseTimes.h"

#include <algorithm>
#include <limits>

namespace korvane {

namespace {

template <typename Times>
ResponseTimes::Summary SummaryOf(Times& times) {
    const std::size_t n = times.size();
    const auto middle = times.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(times.begin(), middle, times.end());
    // With an even count the lower middle time is the largest of those before the upper one.
    const std::int64_t upper = *middle;
    const std::int64_t median =
        n % 2 == 1
            ? upper
            : (static_cast<std::int64_t>(*std::max_element(times.begin(), middle)) + upper) / 2;
    const auto [least, most] = std::minmax_element(times.begin(), times.end());
    return {static_cast<std::int64_t>(*least), median, static_cast<std::int64_t>(*most)};
}

}  // namespace

void ResponseTimes::Add(std::int64_t ticks) {
    if (wide_.empty() && ticks >= 0 && ticks <= std::numeric_limits<std::uint32_t>::max()) {
        narrow_.push_back(static_cast<std::uint32_t>(ticks));
        return;
    }
    if (wide_.empty()) {
        // The times so far move to 64 bits; until all have, the 32-bit ones stay as they were.
        std::deque<std::int64_t> all(narrow_.begin(), narrow_.end());
        all.push_back(ticks);
        wide_ = std::move(all);
        narrow_ = {};
        return;
    }
    wide_.push_back(ticks);
}

ResponseTimes::Summary ResponseTimes::Summarise() {
    return wide_.empty() ? SummaryOf(narrow_) : SummaryOf(wide_);
}

}  // namespace korvane
