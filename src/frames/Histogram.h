#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace korvane {

// Counts of values in bins that follow each other, on a linear scale (bins of one width) or a
// logarithmic one (bins of one ratio).
// A bin holds the values from its low edge up to but not including its high edge; the values
// below the first bin (on the logarithmic scale, zero and below too) and at or above the last
// one are counted apart. A value that is not a number is counted nowhere.
class Histogram {
  public:
    enum class Scale { Linear, Logarithmic };

    // The most bins a histogram has: more make no picture, and would only take memory.
    static constexpr std::size_t kMostBins = 100'000;

    // `bins` equal bins from `low` to `high`; none where they make no bins (no bins or more than
    // kMostBins, low not below high, an edge not finite, or on the logarithmic scale low not
    // above zero).
    [[nodiscard]] static std::optional<Histogram> Given(Scale scale, double low, double high,
                                                        std::size_t bins);
    // Bins chosen for values from `least` to `most`, about `about` of them (1 to kMostBins),
    // that hold both: on the linear scale of a width of 1, 2 or 5 times a power of ten, their
    // edges multiples of it; on the logarithmic scale n = 1, 2, 5, 10 or 20 a decade (the most
    // that keep to `about` over the decades the values touch), their edges 10^(i / n). For the
    // logarithmic scale `least` is the least value above zero. None where the values give no
    // range (not finite, most below least, or on the logarithmic scale least not above zero).
    [[nodiscard]] static std::optional<Histogram> For(Scale scale, double least, double most,
                                                      std::size_t about = 50);

    void Add(double value);

    [[nodiscard]] Scale GetScale() const { return scale_; }
    [[nodiscard]] std::size_t BinCount() const { return counts_.size(); }
    // The edges of bin `bin` (< BinCount()).
    [[nodiscard]] double Low(std::size_t bin) const { return edges_[bin]; }
    [[nodiscard]] double High(std::size_t bin) const { return edges_[bin + 1]; }
    [[nodiscard]] std::uint64_t Count(std::size_t bin) const { return counts_[bin]; }
    [[nodiscard]] std::uint64_t Below() const { return below_; }
    [[nodiscard]] std::uint64_t Above() const { return above_; }

  private:
    Histogram(Scale scale, std::vector<double> edges);

    Scale scale_;
    std::vector<double> edges_;  // BinCount() + 1, rising
    std::vector<std::uint64_t> counts_;
    double low_ = 0;   // of the first bin; on the logarithmic scale its logarithm
    double step_ = 1;  // a bin's width; on the logarithmic scale the logarithm of its ratio
    std::uint64_t below_ = 0;
    std::uint64_t above_ = 0;
};

}  // namespace korvane
