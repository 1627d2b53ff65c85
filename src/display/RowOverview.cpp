#include "RowOverview.h"

#include <algorithm>

#include "CaptureMarks.h"

namespace korvane {

RowOverview::RowOverview(std::size_t maxBins) : maxBins_(std::max<std::size_t>(2, maxBins & ~1u)) {}

void RowOverview::Clear() {
    width_ = 1;
    rows_ = 0;
    bins_.clear();
    firsts_.clear();
    ++layout_;
}

void RowOverview::Add(std::size_t bin, Kinds kinds) {
    for (int kind = 0; kind < kKindCount; ++kind) {
        if (kind != kMark && (kinds & Bit(static_cast<Kind>(kind))) != 0) {
            ++bins_[bin][static_cast<std::size_t>(kind)];
        }
    }
}

void RowOverview::Join() {
    const std::size_t half = bins_.size() / 2;
    for (std::size_t i = 0; i < half; ++i) {
        for (std::size_t kind = 0; kind < kKindCount; ++kind) {
            bins_[i][kind] = bins_[2 * i][kind] + bins_[2 * i + 1][kind];
        }
        firsts_[i] = firsts_[2 * i];
    }
    bins_.resize(half);
    firsts_.resize(half);
    width_ *= 2;
    ++layout_;
}

void RowOverview::Append(Kinds kinds, std::uint64_t firstRecord) {
    if (rows_ == maxBins_ * width_) {
        Join();
    }
    if (StartsBin()) {
        bins_.push_back({});
        firsts_.push_back(firstRecord);
        ++layout_;
    }
    Add(bins_.size() - 1, kinds);
    ++rows_;
}

void RowOverview::Subtract(std::size_t bin, Kinds kinds) {
    for (int kind = 0; kind < kKindCount; ++kind) {
        auto& count = bins_[bin][static_cast<std::size_t>(kind)];
        if (kind != kMark && (kinds & Bit(static_cast<Kind>(kind))) != 0 && count != 0) {
            --count;
        }
    }
}

std::size_t RowOverview::BinOf(std::size_t row) const {
    return std::min<std::size_t>(row / width_, bins_.size() - 1);
}

void RowOverview::RemoveLast(Kinds kinds) {
    if (rows_ == 0) {
        return;
    }
    --rows_;
    Subtract(bins_.size() - 1, kinds);
    if (StartsBin()) {
        bins_.pop_back();
        firsts_.pop_back();
        ++layout_;
    }
}

void RowOverview::Change(std::size_t row, Kinds from, Kinds to) {
    if (rows_ == 0) {
        return;
    }
    Subtract(BinOf(row), from);
    Add(BinOf(row), to);
}

void RowOverview::RemoveAt(std::size_t row, Kinds kinds) {
    if (rows_ == 0) {
        return;
    }
    Subtract(BinOf(row), kinds);
    RemoveLast(0);
}

void RowOverview::Insert(std::size_t row, Kinds kinds) {
    const std::uint64_t last = firsts_.empty() ? 0 : firsts_.back();
    Append(0, last);
    Add(BinOf(row), kinds);
}

void RowOverview::PlaceMarks(const CaptureMarks& marks) {
    for (Counts& counts : bins_) {
        counts[kMark] = 0;
    }
    if (firsts_.empty()) {
        return;
    }
    std::size_t bin = 0;
    for (auto mark = marks.LowerBound(firsts_.front()); mark != marks.end(); ++mark) {
        while (bin + 1 < firsts_.size() && firsts_[bin + 1] <= mark->first) {
            ++bin;
        }
        ++bins_[bin][kMark];
    }
}

std::uint64_t RowOverview::Count(std::size_t bin, Kind kind) const {
    return bin < bins_.size() ? bins_[bin][static_cast<std::size_t>(kind)] : 0;
}

RowOverview::Kinds RowOverview::KindsIn(std::size_t first, std::size_t end) const {
    Kinds kinds = 0;
    if (first >= end || bins_.empty()) {
        return kinds;
    }
    const std::size_t last = std::min<std::size_t>((end - 1) / width_, bins_.size() - 1);
    for (std::size_t bin = first / width_; bin <= last; ++bin) {
        for (int kind = 0; kind < kKindCount; ++kind) {
            if (bins_[bin][static_cast<std::size_t>(kind)] != 0) {
                kinds |= Bit(static_cast<Kind>(kind));
            }
        }
    }
    return kinds;
}

}  // namespace korvane
