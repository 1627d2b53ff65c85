#pragma once

#include <cstdint>
#include <memory>
#include <string_view>

#include "ByteArena.h"
#include "CKovBloc.h"
#include "StableArray.h"

namespace korvane {

// The records of a capture in compact form: a fixed-size entry per record, numbered from 0 in
// the order of appending, and the records' bytes one after the other in large blocks. A record
// is never changed once appended, so that its entry and bytes may be read in place, without a
// lock, by whoever learned of it (through the document's lock) until it is released. Records are
// handed out as CKovBloc copies, which remember where their bytes lie in the store.
class RecordStore {
  public:
    // How a row made from a stored record relates to it.
    enum class Kinship {
        kCopy,    // the record as it is
        kJoined,  // the record's port, masks and status with other bytes of the store and time
        kPiece,   // the same for a piece cut off a row: port and masks, no status
        kNone,    // anything else
    };

    RecordStore() = default;
    // A store whose numbering (of records and of their Extras) begins at `first`, as though that
    // many records with warnings had been stored and released: a long run, for tests.
    explicit RecordStore(std::uint64_t first)
        : entries_(first), extras_(first), first_(first), firstExtra_(first) {}
    RecordStore(const RecordStore&) = delete;
    RecordStore& operator=(const RecordStore&) = delete;
    ~RecordStore() = default;

    // The number of the oldest record still held, and one past the newest.
    [[nodiscard]] std::uint64_t First() const { return first_; }
    [[nodiscard]] std::uint64_t End() const { return entries_.size(); }

    // Stores a copy of `record` and returns its number. Throws std::bad_alloc when there is no
    // memory.
    std::uint64_t Append(const CKovBloc& record);

    // A copy of the record numbered `number` (held by the store), into a record whose buffer is
    // used again when it has room.
    void CopyInto(std::uint64_t number, CKovBloc& into) const;
    [[nodiscard]] std::unique_ptr<CKovBloc> Copy(std::uint64_t number) const;
    [[nodiscard]] std::int64_t StartTicks(std::uint64_t number) const {
        return entries_[number].startTicks;
    }
    [[nodiscard]] std::int32_t Port(std::uint64_t number) const { return FieldsOf(number).port; }
    [[nodiscard]] std::uint32_t Length(std::uint64_t number) const {
        return FieldsOf(number).length;
    }
    // Where the record's bytes lie; null when it has none.
    [[nodiscard]] const std::uint8_t* Bytes(std::uint64_t number) const {
        return FieldsOf(number).bytes;
    }

    // How `row`, which names this store's record `number` as its origin, relates to it; its
    // bytes are compared with the store's where it says they lie.
    [[nodiscard]] Kinship KinshipOf(std::uint64_t number, const CKovBloc& row) const;
    // The fields a row of the given kinship takes from its record: port, masks and (not for a
    // piece) status.
    void CopyFieldsInto(std::uint64_t number, Kinship kinship, CKovBloc& into) const;

    // Gives back the records numbered below `number`, with everything they hold; they are gone.
    void ReleaseBefore(std::uint64_t number);
    // The large blocks the store holds now (of entries, Extras, bytes and warnings).
    [[nodiscard]] std::uint64_t HeldBlocks() const;

  private:
    // A record's fields as its entry (and its Extra, if any) give them.
    struct Fields {
        std::int32_t port;
        std::uint32_t comStatFlags, inQueue, outQueue, modemStatus, eventMask, errorMask;
        const std::uint8_t* bytes;  // null when the record has none
        std::uint32_t length;
        bool hasBuffer;  // the record has a buffer, maybe empty
        std::string_view warning;
    };
    // The fields of a record that does not fit an entry's small ones (a warning, a large count,
    // a port number beyond 255, bytes beyond 65535 or out of 48-bit reach); few records do.
    struct Extra {
        std::uint64_t owner;  // the number of the record
        const std::uint8_t* bytes;
        const char* warning;
        std::uint32_t length;
        std::uint32_t warningLength;
        std::int32_t port;
        std::uint32_t comStatFlags, inQueue, outQueue, modemStatus, eventMask, errorMask;
        bool hasBuffer;
    };
    // Most records: 32 bytes with everything but the bytes themselves.
    struct Entry {
        std::int64_t startTicks;
        // Where the bytes lie (low 48 bits) and how many (high 16); with an Extra its index.
        std::uint64_t place;
        std::uint32_t extra;  // 1 when the record has an Extra (then the rest is 0), else 0
        std::uint8_t port, modemStatus, comStatFlags, flags;
        std::uint16_t inQueue, outQueue, eventMask, errorMask;
    };
    static_assert(sizeof(Entry) == 32);
    static constexpr std::uint8_t kHasBuffer = 1;

    [[nodiscard]] Fields FieldsOf(std::uint64_t number) const;

    StableArray<Entry> entries_;
    StableArray<Extra> extras_;
    ByteArena bytes_;
    // The warnings' texts, released with their records.
    ByteArena warnings_;
    std::uint64_t first_ = 0;
    // The index of the first Extra of a record still held (or the next Extra).
    std::uint64_t firstExtra_ = 0;
};

}  // namespace korvane
