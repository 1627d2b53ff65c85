#include "ResponseTimes.h"

#include <algorithm>

namespace korvane {

ResponseTimes::Summary ResponseTimes::Summarise() {
    const std::size_t n = times_.size();
    const auto middle = times_.begin() + static_cast<std::ptrdiff_t>(n / 2);
    std::nth_element(times_.begin(), middle, times_.end());
    // With an even count the lower middle time is the largest of those before the upper one.
    const std::int64_t upper = *middle;
    const std::int64_t median =
        n % 2 == 1 ? upper : (*std::max_element(times_.begin(), middle) + upper) / 2;
    const auto [least, most] = std::minmax_element(times_.begin(), times_.end());
    return {*least, median, *most};
}

}  // namespace korvane
