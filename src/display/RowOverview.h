#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

class CaptureMarks;

// Where rows of a few kinds (marked, with a line error, a faulty frame) lie among all the rows
// of a list, for an overview beside its scroll bar. The rows are counted into at most `maxBins`
// bins of the same width, a power of two rows; once the rows outgrow the bins, each two
// neighbours are joined and the width doubles, so that a row costs the same however many rows
// came before. Marks are records' numbers: they are counted into the bins by the first record of
// each bin's first row, all at once whenever the marks or the bins change (PlaceMarks).
class RowOverview {
  public:
    enum Kind : int { kMark = 0, kLineError = 1, kFaultyFrame = 2 };
    static constexpr int kKindCount = 3;
    // A set of kinds: bit (1 << kind) for each.
    using Kinds = unsigned;
    static constexpr Kinds Bit(Kind kind) { return 1u << kind; }

    explicit RowOverview(std::size_t maxBins = 512);

    void Clear();
    // Whether the next row appended is the first of a bin (its first record is asked for then
    // only).
    [[nodiscard]] bool StartsBin() const { return rows_ % width_ == 0; }
    // A row after the last one, of `kinds` (a mark is not a row's kind here: see PlaceMarks), and
    // the number of the first record it holds (read only when it starts a bin).
    void Append(Kinds kinds, std::uint64_t firstRecord);
    // Takes back the last row, which was appended with `kinds`.
    void RemoveLast(Kinds kinds);
    // A row shown before the last one (a filter shows a row it hid): counted into the bin of
    // `row`, the rows after it left in their bins (the overview is a row off there at most).
    void Insert(std::size_t row, Kinds kinds);
    // The row `row`, counted as of `from`, is of `to` now (a frame whose status was amended).
    void Change(std::size_t row, Kinds from, Kinds to);
    // A row before the last one no longer shown, which was counted as of `kinds`: taken out of
    // the bin of `row`, the rows after it left in their bins (as Insert).
    void RemoveAt(std::size_t row, Kinds kinds);
    // Counts the marks into the bins: a mark into the last bin whose first record is not after
    // it (marks before the first row into none).
    void PlaceMarks(const CaptureMarks& marks);

    [[nodiscard]] std::size_t RowCount() const { return rows_; }
    [[nodiscard]] std::size_t BinCount() const { return bins_.size(); }
    [[nodiscard]] std::uint64_t BinWidth() const { return width_; }
    [[nodiscard]] std::uint64_t Count(std::size_t bin, Kind kind) const;
    // The kinds of the rows [first, end): of every bin they touch.
    [[nodiscard]] Kinds KindsIn(std::size_t first, std::size_t end) const;
    // Changes whenever a bin begins or ends, bins are joined or the rows cleared: the marks are
    // to be placed again.
    [[nodiscard]] std::uint64_t Layout() const { return layout_; }

  private:
    using Counts = std::array<std::uint64_t, kKindCount>;
    void Add(std::size_t bin, Kinds kinds);
    void Subtract(std::size_t bin, Kinds kinds);
    [[nodiscard]] std::size_t BinOf(std::size_t row) const;
    void Join();

    std::size_t maxBins_;
    std::uint64_t width_ = 1;
    std::size_t rows_ = 0;
    std::vector<Counts> bins_;           // the marks' counts are PlaceMarks'
    std::vector<std::uint64_t> firsts_;  // the first record of each bin's first row
    std::uint64_t layout_ = 0;
};

}  // namespace korvane
