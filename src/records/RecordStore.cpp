/*
 * Turns records into compact entries and back, and recognises rows made from them. Append copies
 * the bytes into an arena, then either packs the fields into the entry or puts them in an Extra,
 * and FieldsOf is the one place that undoes both forms, so a change to one needs the other.
 * CopyInto stamps a copy with its number and the address of its bytes, and KinshipOf uses that
 * address to tell how a row relates to its record. ReleaseBefore moves one lower bound through
 * entries, bytes, warnings and Extras together.
 */
#include "RecordStore.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

constexpr std::uint64_t kPlaceBits = 48;
constexpr std::uint64_t kPlaceMask = (std::uint64_t{1} << kPlaceBits) - 1;

// Decides between the two forms: each value must survive narrowing to the entry's field, and the
// address must leave the top 16 bits clear for the length. A length of 65535 still fits and 65536
// does not; a null address fits.
[[nodiscard]] bool FitsEntry(const CKovBloc& record, const std::uint8_t* bytes) {
    constexpr std::uint32_t kByte = 0xFF;
    constexpr std::uint32_t kWord = 0xFFFF;
    return record.warning.empty() && record.port >= 0 &&
           static_cast<std::uint32_t>(record.port) <= kByte && record.modemStatus <= kByte &&
           record.comStatFlags <= kByte && record.inQueue <= kWord && record.outQueue <= kWord &&
           record.eventMask <= kWord && record.errorMask <= kWord && record.length <= kWord &&
           (reinterpret_cast<std::uintptr_t>(bytes) & ~kPlaceMask) == 0;
}

// Whether the row's bytes are the store's bytes where the row says they lie.
[[nodiscard]] bool BytesAgree(const CKovBloc& row) {
    // A row without bytes has nothing to contradict, so it agrees. Otherwise storedBytes must
    // point to at least row.length bytes still held by the store.
    return row.data == nullptr || row.length == 0 ||
           (row.storedBytes != nullptr &&
            std::memcmp(row.data.get(), row.storedBytes, row.length) == 0);
}

}  // namespace

// The entry is pushed last, after the bytes, the warning and any Extra are stored. If storing one
// of those throws, End() does not yet count the record.
std::uint64_t RecordStore::Append(const CKovBloc& record) {
    const std::uint64_t number = entries_.size();
    const bool hasBuffer = record.data != nullptr;
    const std::uint8_t* bytes =
        hasBuffer ? bytes_.Store(record.data.get(), record.length, number) : nullptr;
    Entry entry{};
    entry.startTicks = record.startTicks;
    if (FitsEntry(record, bytes)) {
        // Length above, address below: 5 bytes at 0x7F0000001000 give 0x00057F0000001000.
        entry.place = reinterpret_cast<std::uintptr_t>(bytes) |
                      (static_cast<std::uint64_t>(record.length) << kPlaceBits);
        entry.port = static_cast<std::uint8_t>(record.port);
        entry.modemStatus = static_cast<std::uint8_t>(record.modemStatus);
        entry.comStatFlags = static_cast<std::uint8_t>(record.comStatFlags);
        // Keeps an empty buffer apart from no buffer, which a length of 0 alone could not do.
        entry.flags = hasBuffer ? kHasBuffer : 0;
        entry.inQueue = static_cast<std::uint16_t>(record.inQueue);
        entry.outQueue = static_cast<std::uint16_t>(record.outQueue);
        entry.eventMask = static_cast<std::uint16_t>(record.eventMask);
        entry.errorMask = static_cast<std::uint16_t>(record.errorMask);
    } else {
        const auto* warning = reinterpret_cast<const char*>(
            warnings_.Store(reinterpret_cast<const std::uint8_t*>(record.warning.data()),
                            record.warning.size(), number));
        const Extra extra{number,
                          bytes,
                          warning,
                          record.length,
                          static_cast<std::uint32_t>(record.warning.size()),
                          record.port,
                          record.comStatFlags,
                          record.inQueue,
                          record.outQueue,
                          record.modemStatus,
                          record.eventMask,
                          record.errorMask,
                          hasBuffer};
        // Here place is an index and not an address, so readers must test extra before they unpack
        // it.
        entry.place = extras_.push_back(extra);
        entry.extra = 1;
    }
    entries_.push_back(entry);
    return number;
}

// The number must be from First() up to End(); it is not checked here. The bytes and warning
// returned point into the store and last only until the record is released.
RecordStore::Fields RecordStore::FieldsOf(std::uint64_t number) const {
    const Entry& entry = entries_[number];
    if (entry.extra != 0) {
        const Extra& extra = extras_[entry.place];
        return {extra.port,
                extra.comStatFlags,
                extra.inQueue,
                extra.outQueue,
                extra.modemStatus,
                extra.eventMask,
                extra.errorMask,
                extra.bytes,
                extra.length,
                extra.hasBuffer,
                {extra.warning, extra.warningLength}};
    }
    return {entry.port,
            entry.comStatFlags,
            entry.inQueue,
            entry.outQueue,
            entry.modemStatus,
            entry.eventMask,
            entry.errorMask,
            reinterpret_cast<const std::uint8_t*>(
                static_cast<std::uintptr_t>(entry.place & kPlaceMask)),
            static_cast<std::uint32_t>(entry.place >> kPlaceBits),
            (entry.flags & kHasBuffer) != 0,
            {}};
}

void RecordStore::CopyFieldsInto(std::uint64_t number, Kinship kinship, CKovBloc& into) const {
    const Fields fields = FieldsOf(number);
    into.port = fields.port;
    into.eventMask = fields.eventMask;
    into.errorMask = fields.errorMask;
    // Only a piece gets zero status; the other kinds, kJoined included, take the record's own.
    // Times, bytes and warning are left to the caller.
    const bool piece = kinship == Kinship::kPiece;
    into.comStatFlags = piece ? 0 : fields.comStatFlags;
    into.inQueue = piece ? 0 : fields.inQueue;
    into.outQueue = piece ? 0 : fields.outQueue;
    into.modemStatus = piece ? 0 : fields.modemStatus;
}

void RecordStore::CopyInto(std::uint64_t number, CKovBloc& into) const {
    const Fields fields = FieldsOf(number);
    CopyFieldsInto(number, Kinship::kCopy, into);
    into.startTicks = entries_[number].startTicks;
    // Only the start is stored, so a copy begins and ends at the same tick.
    into.endTicks = into.startTicks;
    if (fields.hasBuffer) {
        into.AssignData(fields.bytes, fields.length);
    } else {
        // A record can have a length without a buffer: one appended with length 5 and null data
        // comes back just so.
        into.data.reset();
        into.length = fields.length;
    }
    into.warning = fields.warning;
    into.storedNumber = number;
    into.storedBytes = fields.bytes;
}

std::unique_ptr<CKovBloc> RecordStore::Copy(std::uint64_t number) const {
    auto record = std::make_unique<CKovBloc>(entries_[number].startTicks);
    CopyInto(number, *record);
    return record;
}

// Tests run from the strictest kinship to the loosest, and the first that holds wins. Port, masks
// and bytes must agree for any of them.
RecordStore::Kinship RecordStore::KinshipOf(std::uint64_t number, const CKovBloc& row) const {
    const Fields fields = FieldsOf(number);
    if (row.port != fields.port || row.eventMask != fields.eventMask ||
        row.errorMask != fields.errorMask || !BytesAgree(row)) {
        return Kinship::kNone;
    }
    const bool sameStatus = row.comStatFlags == fields.comStatFlags &&
                            row.inQueue == fields.inQueue && row.outQueue == fields.outQueue &&
                            row.modemStatus == fields.modemStatus;
    // BytesAgree accepts equal content at whatever address the row gives, so a copy must also
    // point to this record's own bytes. Time, length and warning are compared here only; a joined
    // row or a piece may differ in them.
    if (sameStatus && row.startTicks == entries_[number].startTicks &&
        row.length == fields.length && (row.data != nullptr) == fields.hasBuffer &&
        (row.length == 0 || row.storedBytes == fields.bytes) && row.warning == fields.warning) {
        return Kinship::kCopy;
    }
    // Without a buffer a row can be a copy but neither joined nor a piece.
    if (row.data == nullptr || (row.length != 0 && row.storedBytes == nullptr)) {
        return Kinship::kNone;
    }
    if (sameStatus) {
        return Kinship::kJoined;
    }
    // When the record's own status is all zero, a piece has already been called kJoined above.
    // CopyFieldsInto writes the same zeros for both, so the fields come out alike.
    const bool noStatus =
        row.comStatFlags == 0 && row.inQueue == 0 && row.outQueue == 0 && row.modemStatus == 0;
    return noStatus ? Kinship::kPiece : Kinship::kNone;
}

void RecordStore::ReleaseBefore(std::uint64_t number) {
    // The bound never moves back or passes End(). With records 10 to 49 held, 5 leaves it at 10
    // and 80 sets it to 50.
    first_ = std::max(first_, std::min(number, End()));
    entries_.ReleaseBefore(first_);
    bytes_.ReleaseBefore(first_);
    warnings_.ReleaseBefore(first_);
    // Extras have their own numbering, but their owners ascend, so the scan can stop at the first
    // one still held. With owners 3, 9 and 20 and first_ at 10, it steps over two.
    while (firstExtra_ < extras_.size() && extras_[firstExtra_].owner < first_) {
        ++firstExtra_;
    }
    extras_.ReleaseBefore(firstExtra_);
}

std::uint64_t RecordStore::HeldBlocks() const {
    return entries_.HeldBlocks() + extras_.HeldBlocks() + bytes_.HeldBlocks() +
           warnings_.HeldBlocks();
}

}  // namespace korvane
