#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>

#include "CKovBloc.h"
#include "LargeBlockArray.h"
#include "RecordStore.h"

namespace korvane {

// The capture list's rows in compact form. Only the last row, which the next record may still
// join or cut, is a record of its own (made again from its compact form when the row after it is
// taken); every row before it refers to the store its records came
// from: a row that is a record unchanged is the record's number, a joined row or a piece cut off
// one is its record's number, time and the run of the store's bytes it shows. A row that is
// neither (it was made from records not in the store) stays a record of its own. Rows are made
// into records again on demand, exactly as they were put in.
class DisplayRows {
  public:
    DisplayRows() = default;
    DisplayRows(DisplayRows&&) noexcept = default;
    DisplayRows& operator=(DisplayRows&&) noexcept = default;
    DisplayRows(const DisplayRows&) = delete;
    DisplayRows& operator=(const DisplayRows&) = delete;
    ~DisplayRows() = default;

    // The store the rows' records come from; rows of records not in it are kept whole.
    void SetStore(std::shared_ptr<const RecordStore> store) { store_ = std::move(store); }
    [[nodiscard]] const std::shared_ptr<const RecordStore>& Store() const { return store_; }

    [[nodiscard]] std::size_t size() const { return words_.size() + (last_ ? 1 : 0); }
    [[nodiscard]] bool empty() const { return size() == 0; }
    // The last row; null when there is none.
    [[nodiscard]] const CKovBloc* Last() const;
    // Removes the last row and hands it back (there is one).
    [[nodiscard]] std::unique_ptr<CKovBloc> TakeLast();
    // Appends a row; the one that was last before no longer changes and takes its compact form.
    void Put(std::unique_ptr<CKovBloc> row);
    // The row at `index` as a record; throws std::out_of_range for a row that does not exist.
    [[nodiscard]] CKovBloc At(std::size_t index) const;
    // Removes every row; the store is kept.
    void clear();

  private:
    // A joined row or a piece: its record's port, masks and (not for a piece) status with its
    // own time, warning and bytes (a run of the store's from `offset` bytes past its record's).
    struct JoinedRow {
        std::int64_t startTicks;
        std::uint32_t number;
        std::uint32_t offset;
        std::uint32_t length;
        std::uint32_t warning : 31;  // 0, or 1 + the index of its text in warnings_
        std::uint32_t piece : 1;
    };
    static_assert(sizeof(JoinedRow) == 24);
    // Pieces cut one after the other off the same run of the store's bytes, each as long as the
    // first, at the same time and with the same warning (a long record cut at the bloc length):
    // the first of them and how many there are. Its rows cost a word each.
    struct PieceRun {
        JoinedRow first;
        std::uint32_t count;
    };
    static constexpr std::uint64_t kJoinedTag = std::uint64_t{1} << 63;
    static constexpr std::uint64_t kOwnedTag = std::uint64_t{1} << 62;
    // A piece that is exactly its record's bytes at its record's time, with "SBB" as warning: a
    // line of its own cut off the row it was joined to.
    static constexpr std::uint64_t kPieceTag = std::uint64_t{1} << 61;
    static constexpr std::uint64_t kIndexMask = kPieceTag - 1;
    // A row of a PieceRun: both tags, the run's index from bit kRunShift on (below kRunLimit),
    // the row's place in the run below it.
    static constexpr std::uint64_t kRunTag = kJoinedTag | kOwnedTag;
    static constexpr int kRunShift = 32;
    static constexpr std::uint64_t kRunLimit = (kIndexMask >> kRunShift) + 1;
    static constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kRunShift) - 1;

    // The word that stands for `row` among words_.
    [[nodiscard]] std::uint64_t Compact(std::unique_ptr<CKovBloc> row);

    // The word of `row` when it is the next piece of the last row's run (a run of two is made
    // of a lone joined row and the piece that follows it); none otherwise.
    [[nodiscard]] std::optional<std::uint64_t> ExtendRun(const JoinedRow& row);
    // Whether `row` is the piece that follows `count` pieces like `first` in the store's bytes.
    [[nodiscard]] static bool FollowsPieces(const JoinedRow& first, std::uint32_t count,
                                            const JoinedRow& row);
    // A joined row or piece made into a record.
    [[nodiscard]] CKovBloc RowOf(const JoinedRow& joined) const;

    // The number of `text` among the warnings' texts (each kept once), 1 + its index.
    [[nodiscard]] std::uint32_t WarningIndex(std::string text);

    std::shared_ptr<const RecordStore> store_;
    // One per row but the last: a record number (tagged when the row is a whole-record piece),
    // or a tagged index into joined_ or owned_. After
    // the last row was taken, the row before it stays here until it is asked for.
    mutable LargeBlockArray<std::uint64_t> words_;
    mutable LargeBlockArray<JoinedRow> joined_;
    mutable LargeBlockArray<PieceRun> runs_;
    mutable std::deque<std::unique_ptr<CKovBloc>> owned_;
    std::deque<std::string> warnings_;
    std::unordered_map<std::string, std::uint32_t> warningIndex_;
    mutable std::unique_ptr<CKovBloc> last_;
};

}  // namespace korvane
