/*
 * Builds rows of adjoining bins and sorts values into them. The factories Given and For each work
 * out the edges, give up when these are not finite and strictly rising, and hand the rest to the
 * private constructor, which derives the offset and step of the scale. Add uses those two for a
 * first estimate of the bin and then lets the stored edges settle it.
 */
#include "Histogram.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace korvane {

namespace {

// The least of 1, 2 or 5 times a power of ten at or above `width` (> 0).
double NiceWidth(double width) {
    // For a width of 0.03 the logarithm rounds down to -2 and the power is 0.01; 0.01 and 0.02 are
    // too small, so 0.05 is returned.
    const double power = std::pow(10.0, std::floor(std::log10(width)));
    for (const double step : {1.0, 2.0, 5.0, 10.0}) {
        if (step * power >= width) {
            return step * power;
        }
    }
    return 10.0 * power;
}

}  // namespace

// Needs at least two edges, since the step divides by the number of bins. counts_ takes its size
// from edges_, not from the moved parameter, which works because the class declares edges_ before
// counts_.
Histogram::Histogram(Scale scale, std::vector<double> edges)
    : scale_(scale), edges_(std::move(edges)), counts_(edges_.size() - 1, 0) {
    const double n = static_cast<double>(counts_.size());
    if (scale_ == Scale::Linear) {
        low_ = edges_.front();
        step_ = (edges_.back() - edges_.front()) / n;
    } else {
        low_ = std::log(edges_.front());
        step_ = (std::log(edges_.back()) - low_) / n;
    }
}

std::optional<Histogram> Histogram::Given(Scale scale, double low, double high, std::size_t bins) {
    // The number of bins is bounded before it sizes the vector. The negated comparisons refuse
    // whatever does not compare as true.
    if (bins == 0 || bins > kMostBins || !std::isfinite(low) || !std::isfinite(high) ||
        !(low < high) || (scale == Scale::Logarithmic && !(low > 0))) {
        return std::nullopt;
    }
    std::vector<double> edges(bins + 1);
    const double n = static_cast<double>(bins);
    for (std::size_t i = 0; i <= bins; ++i) {
        const double part = static_cast<double>(i) / n;
        // From 1 to 1000 in 3 bins the logarithmic edges are 1, 10, 100 and 1000, the linear ones
        // 1, 334, 667 and 1000.
        edges[i] =
            scale == Scale::Linear ? low + (high - low) * part : low * std::pow(high / low, part);
    }
    // Rounding in the formula can miss the limits asked for, so both ends are set exactly.
    edges.front() = low;
    edges.back() = high;
    for (std::size_t i = 0; i < bins; ++i) {
        if (!std::isfinite(edges[i + 1]) || !(edges[i] < edges[i + 1])) {
            return std::nullopt;  // bins too narrow for the edges to differ
        }
    }
    return Histogram(scale, std::move(edges));
}

std::optional<Histogram> Histogram::For(Scale scale, double least, double most, std::size_t about) {
    about = std::clamp<std::size_t>(about, 1, kMostBins);
    if (!std::isfinite(least) || !std::isfinite(most) || most < least ||
        (scale == Scale::Logarithmic && !(least > 0))) {
        return std::nullopt;
    }
    std::vector<double> edges;
    if (scale == Scale::Linear) {
        // One value alone still gets a width of its own size.
        const double span = most > least ? most - least : std::max(std::abs(most), 1.0);
        // For values from 3 to 47 and about 10 bins, 4.4 becomes a width of 5; first is 0 and last
        // is 10, giving ten bins from 0 to 50.
        const double width = NiceWidth(span / static_cast<double>(about));
        double first = std::floor(least / width);
        // One more than the floor, because a high edge is exclusive: a most of exactly 50 with
        // width 5 needs the bin from 50 to 55.
        double last = std::floor(most / width) + 1;
        if (first * width > least) {  // rounding at the edges
            --first;
        }
        if (last * width <= most) {
            ++last;
        }
        // Written as a negation so that a NaN is refused too, before the conversion to an integer.
        if (!(last - first <= static_cast<double>(kMostBins))) {
            return std::nullopt;
        }
        const auto bins = static_cast<std::size_t>(last - first);
        for (std::size_t i = 0; i <= bins; ++i) {
            // Each edge is multiplied out afresh, so rounding errors do not add up along the row.
            edges.push_back((first + static_cast<double>(i)) * width);
        }
    } else {
        // Counts the decades touched, not the ratio: 3 to 2000 touches 4. With about 50 bins, 10 a
        // decade make 40 and 20 would make 80, so 10 is kept; first is then 4 and last 34. One a
        // decade remains even when the decades outnumber `about`.
        const double decades = std::floor(std::log10(most)) - std::floor(std::log10(least)) + 1;
        double perDecade = 1;
        for (const double step : {2.0, 5.0, 10.0, 20.0}) {
            if (step * decades <= static_cast<double>(about)) {
                perDecade = step;
            }
        }
        double first = std::floor(std::log10(least) * perDecade);
        double last = std::floor(std::log10(most) * perDecade) + 1;
        const auto edge = [&](double i) { return std::pow(10.0, i / perDecade); };
        if (edge(first) > least) {  // rounding at the edges
            --first;
        }
        if (edge(last) <= most) {
            ++last;
        }
        if (!(last - first <= static_cast<double>(kMostBins))) {
            return std::nullopt;
        }
        const auto bins = static_cast<std::size_t>(last - first);
        for (std::size_t i = 0; i <= bins; ++i) {
            edges.push_back(edge(first + static_cast<double>(i)));
        }
    }
    // Values so large or so far from zero that their bins' edges no longer differ make no bins.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        if (!std::isfinite(edges[i + 1]) || !(edges[i] < edges[i + 1])) {
            return std::nullopt;
        }
    }
    return Histogram(scale, std::move(edges));
}

void Histogram::Add(double value) {
    if (std::isnan(value)) {
        return;
    }
    if (value < edges_.front() || (scale_ == Scale::Logarithmic && !(value > 0))) {
        ++below_;
        return;
    }
    if (value >= edges_.back()) {
        ++above_;
        return;
    }
    // The bin the arithmetic names, then moved to the one whose edges hold the value: the edges
    // decide, whatever the rounding.
    const double at =
        scale_ == Scale::Linear ? (value - low_) / step_ : (std::log(value) - low_) / step_;
    const std::size_t last = counts_.size() - 1;
    // Clamped while still a double, since converting one outside the integer's range is undefined.
    std::size_t bin = !(at > 0)                         ? 0
                      : at >= static_cast<double>(last) ? last
                                                        : static_cast<std::size_t>(at);
    // With ten bins from 0 to 1, 0.3 / 0.1 comes out just under 3 and names bin 2; the edge at 0.3
    // then moves the value up to bin 3.
    while (bin > 0 && value < edges_[bin]) {
        --bin;
    }
    while (bin < last && value >= edges_[bin + 1]) {
        ++bin;
    }
    ++counts_[bin];
}

}  // namespace korvane
