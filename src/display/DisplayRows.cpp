/*
 * Keeps a long list small by holding finished rows as one 64-bit word each, which At turns back
 * into a full record on demand. The last row stays a complete record because a join may still
 * change it: Put compacts it when the next row arrives, and Last expands the newest word again
 * after TakeLast. Tag bits in a word tell whether its index means a record of the store, an entry
 * of joined_, a place in a run of equal pieces, or a row held whole in owned_. Words that refer to
 * the store need their record to stay there.
 */
#include "DisplayRows.h"

#include <stdexcept>

namespace korvane {

const CKovBloc* DisplayRows::Last() const {
    if (!last_ && !words_.empty()) {
        // The row before the one taken is the last one again and may change now: it becomes a
        // record of its own. Its compact form is dropped when it is the newest of its kind.
        last_ = std::make_unique<CKovBloc>(At(words_.size() - 1));
        // The word is read and removed only after At has used it. Words hold indexes, so just the
        // newest entry of a kind can be dropped; erasing an earlier one would shift the rows after
        // it.
        const std::uint64_t word = words_.back();
        words_.pop_back();
        if ((word & kRunTag) == kRunTag) {
            const std::uint64_t run = (word & kIndexMask) >> kRunShift;
            if (run == runs_.size() - 1 && (word & kPlaceMask) + 1 == runs_.back().count &&
                --runs_.back().count == 0) {
                runs_.pop_back();
            }
        } else if ((word & kJoinedTag) != 0 && (word & kIndexMask) == joined_.size() - 1) {
            joined_.pop_back();
        } else if ((word & kOwnedTag) != 0 && (word & kIndexMask) == owned_.size() - 1) {
            owned_.pop_back();
        }
    }
    return last_.get();
}

std::unique_ptr<CKovBloc> DisplayRows::TakeLast() {
    (void)Last();
    // The row before stays in compact form: a join puts a row back at once.
    return std::move(last_);
}

void DisplayRows::Put(std::unique_ptr<CKovBloc> row) {
    // Compact may also rewrite the word before this one, when the two rows start a run, so it has
    // to finish before the new word is appended.
    if (last_) {
        words_.push_back(Compact(std::move(last_)));
    }
    last_ = std::move(row);
}

// Tries the smallest form first: the bare record number for an exact copy, then a tagged number
// for a piece that covers its whole record, then a run or joined entry. A row that fits none, such
// as one whose record is no longer in the store, is kept whole.
std::uint64_t DisplayRows::Compact(std::unique_ptr<CKovBloc> row) {
    const std::uint64_t number = row->storedNumber;
    if (store_ && number != CKovBloc::kNotStored && number >= store_->First() &&
        number < store_->End()) {
        const RecordStore::Kinship kinship = store_->KinshipOf(number, *row);
        const bool taggable = (number & ~kIndexMask) == 0;  // far below any capture's size
        if (taggable && kinship == RecordStore::Kinship::kCopy) {
            return number;
        }
        // A piece has no status; a record without one gives a row of either kinship.
        const bool noStatus = row->comStatFlags == 0 && row->inQueue == 0 && row->outQueue == 0 &&
                              row->modemStatus == 0;
        const bool piece = kinship == RecordStore::Kinship::kPiece ||
                           (kinship == RecordStore::Kinship::kJoined && noStatus);
        if (taggable && piece && row->warning == CKovBloc::kSplitWarning &&
            row->startTicks == store_->StartTicks(number) &&
            row->length == store_->Length(number) &&
            (row->length == 0 || row->storedBytes == store_->Bytes(number))) {
            return kPieceTag | number;
        }
        // A joined row's bytes start in its record's or after them, in the same block.
        const std::uint8_t* recordBytes = store_->Bytes(number);
        // Bytes that lie before the record's, or a record without bytes, give the largest 64-bit
        // value, which fails the 32-bit test below unless the row is empty.
        const std::uint64_t offset =
            recordBytes != nullptr && row->storedBytes >= recordBytes
                ? static_cast<std::uint64_t>(row->storedBytes - recordBytes)
                : ~std::uint64_t{0};
        constexpr std::uint64_t kMax32 = 0xFFFFFFFF;
        if ((kinship == RecordStore::Kinship::kJoined || kinship == RecordStore::Kinship::kPiece) &&
            (row->length == 0 || offset <= kMax32) && number <= kMax32 &&
            warnings_.size() < kMax32 / 2) {
            const bool piece = kinship == RecordStore::Kinship::kPiece;
            const std::uint32_t warning = row->warning.empty() ? 0 : WarningIndex(row->warning);
            const JoinedRow joined{row->startTicks,
                                   static_cast<std::uint32_t>(number),
                                   row->length == 0 ? 0 : static_cast<std::uint32_t>(offset),
                                   row->length,
                                   warning,
                                   piece ? 1U : 0U};
            if (const std::optional<std::uint64_t> word = ExtendRun(joined)) {
                return *word;
            }
            joined_.push_back(joined);
            return kJoinedTag | (joined_.size() - 1);
        }
    }
    owned_.push_back(std::move(row));
    return kOwnedTag | (owned_.size() - 1);
}

// Whether the row is the next equal slice after count pieces. With a first offset of 0, a length
// of 16 and a count of 2, it must start at 32. The sum is made in 64 bits so that it cannot wrap
// into a false match.
bool DisplayRows::FollowsPieces(const JoinedRow& first, std::uint32_t count, const JoinedRow& row) {
    return row.length != 0 && row.length == first.length && row.number == first.number &&
           row.startTicks == first.startTicks && row.warning == first.warning &&
           row.piece == first.piece &&
           std::uint64_t{first.offset} + std::uint64_t{count} * first.length == row.offset;
}

// Gives the row a place in a run when it continues the row before it, so that many pieces of one
// record share one entry. None means the caller must store the row by itself.
std::optional<std::uint64_t> DisplayRows::ExtendRun(const JoinedRow& row) {
    if (words_.empty()) {
        return std::nullopt;
    }
    std::uint64_t& previous = words_.back();
    if ((previous & kRunTag) == kRunTag) {
        const std::uint64_t index = (previous & kIndexMask) >> kRunShift;
        PieceRun& run = runs_[index];
        // Only the newest run can grow, and only from its last place; the count stops at
        // kPlaceMask so that a place still fits its bits.
        if (index + 1 != runs_.size() || (previous & kPlaceMask) + 1 != run.count ||
            run.count == kPlaceMask || !FollowsPieces(run.first, run.count, row)) {
            return std::nullopt;
        }
        return kRunTag | (index << kRunShift) | run.count++;
    }
    if ((previous & kRunTag) != kJoinedTag || (previous & kIndexMask) + 1 != joined_.size() ||
        runs_.size() == kRunLimit || !FollowsPieces(joined_.back(), 1, row)) {
        return std::nullopt;
    }
    // Two joined rows become a run of 2: the first one's entry moves into the run, its word is
    // rewritten to place 0, and the new row gets place 1. A third piece then gets place 2.
    runs_.push_back({joined_.back(), 2});
    joined_.pop_back();
    const std::uint64_t index = runs_.size() - 1;
    previous = kRunTag | (index << kRunShift);
    return kRunTag | (index << kRunShift) | 1;
}

std::uint32_t DisplayRows::WarningIndex(std::string text) {
    // Equal texts share one number, counted from 1 because 0 means no warning; the first text gets
    // 1 and is read back from warnings_[0].
    const auto [where, added] = warningIndex_.try_emplace(
        std::move(text), static_cast<std::uint32_t>(warnings_.size() + 1));
    if (added) {
        warnings_.push_back(where->first);
    }
    return where->second;
}

CKovBloc DisplayRows::At(std::size_t index) const {
    if (index >= size()) {
        throw std::out_of_range("no such row");
    }
    if (index == words_.size() && last_) {
        return *last_;
    }
    const std::uint64_t word = words_[index];
    // The run tag includes the joined tag's bit, so runs are told apart by the whole mask before
    // the single tags are tested.
    if ((word & kRunTag) == kRunTag) {
        const PieceRun& run = runs_[(word & kIndexMask) >> kRunShift];
        JoinedRow piece = run.first;
        // Place 2 of a run with pieces of 16 bytes starts 32 bytes after the first piece.
        piece.offset += static_cast<std::uint32_t>(word & kPlaceMask) * piece.length;
        return RowOf(piece);
    }
    if ((word & kOwnedTag) != 0) {
        return *owned_[word & kIndexMask];
    }
    if ((word & kJoinedTag) == 0) {
        CKovBloc row(0);
        store_->CopyInto(word & kIndexMask, row);
        if ((word & kPieceTag) != 0) {
            store_->CopyFieldsInto(word & kIndexMask, RecordStore::Kinship::kPiece, row);
            row.warning = CKovBloc::kSplitWarning;
        }
        return row;
    }
    return RowOf(joined_[word & kIndexMask]);
}

CKovBloc DisplayRows::RowOf(const JoinedRow& joined) const {
    CKovBloc row(joined.startTicks);
    store_->CopyFieldsInto(
        joined.number,
        joined.piece != 0 ? RecordStore::Kinship::kPiece : RecordStore::Kinship::kJoined, row);
    const std::uint8_t* bytes =
        joined.length == 0 ? nullptr : store_->Bytes(joined.number) + joined.offset;
    row.SetData(bytes, joined.length);
    // The number and byte position are set again so that Compact can recognise the row if it
    // becomes the last one and is put back.
    row.storedNumber = joined.number;
    row.storedBytes = bytes;
    if (joined.warning != 0) {
        row.warning = warnings_[joined.warning - 1];
    }
    return row;
}

void DisplayRows::clear() {
    words_.clear();
    joined_.clear();
    runs_.clear();
    owned_.clear();
    // The texts and their index go together, since new numbers are taken from the size of
    // warnings_.
    warnings_.clear();
    warningIndex_.clear();
    last_.reset();
}

}  // namespace korvane
