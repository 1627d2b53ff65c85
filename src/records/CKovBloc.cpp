/*
 * Holds a record's bytes in an owned buffer with spare room, and joins and cuts such records for
 * display. Append and the splits work on length and leave the room alone where they can, while
 * storedBytes follows along as long as the bytes still match one run in the store. Since SetData
 * clears that pointer, callers that keep it set it afterwards.
 */
#include "CKovBloc.h"

#include <algorithm>
#include "RecordSlots.h"

#include "CommBits.h"
#include "TickCounter.h"

namespace korvane {

namespace {

constexpr std::uint8_t kCr = 0x0D;
constexpr std::uint8_t kLf = 0x0A;

[[nodiscard]] bool IsJoinableEvent(std::uint32_t mask) {
    // The whole mask is compared, so one further bit keeps a record from being joined.
    return mask == event::kRxChar || mask == (event::kRxChar | event::kRxFlag);
}

[[nodiscard]] bool IsLineEnd(std::uint8_t byte) {
    return byte == kCr || byte == kLf;
}

}  // namespace

void* CKovBloc::operator new(std::size_t size) {
    return RecordSlots::Allocate(size);
}

void CKovBloc::operator delete(void* record, std::size_t size) noexcept {
    RecordSlots::Free(record, size);
}

CKovBloc::CKovBloc() : CKovBloc(CurrentTickCounter().Now()) {}

// Both times start equal, so a piece cut from a record that was never joined gets that record's
// own time.
CKovBloc::CKovBloc(std::int64_t ticks) : startTicks(ticks), endTicks(ticks) {}

CKovBloc::CKovBloc(const CKovBloc& other)
    : warning(other.warning),
      port(other.port),
      comStatFlags(other.comStatFlags),
      inQueue(other.inQueue),
      outQueue(other.outQueue),
      modemStatus(other.modemStatus),
      eventMask(other.eventMask),
      errorMask(other.errorMask),
      startTicks(other.startTicks),
      endTicks(other.endTicks),
      storedNumber(other.storedNumber) {
    if (other.HasBytes()) {
        SetData(other.data.get(), other.length);
    }
    // Must follow SetData, which resets it to null.
    storedBytes = other.storedBytes;
}

std::unique_ptr<CKovBloc> CKovBloc::Clone() const {
    return std::make_unique<CKovBloc>(*this);
}

void CKovBloc::SetData(const std::uint8_t* bytes, std::uint32_t count) {
    auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(count);
    std::copy_n(bytes, count, buffer.get());
    // The old buffer goes only after the copy, so the source may lie inside it.
    data = std::move(buffer);
    length = count;
    capacity_ = count;
    storedBytes = nullptr;
}

void CKovBloc::AssignData(const std::uint8_t* bytes, std::uint32_t count) {
    // A record without a buffer gets one even for a count of 0.
    if (data == nullptr || capacity_ < count) {
        SetData(bytes, count);
        return;
    }
    std::copy_n(bytes, count, data.get());
    length = count;
    storedBytes = nullptr;
}

bool CKovBloc::CanAppend(const CKovBloc& next) const {
    return port == next.port && IsJoinableEvent(eventMask) && IsJoinableEvent(next.eventMask);
}

void CKovBloc::Append(const CKovBloc& next) {
    // A moved-from record keeps its length while its data is null, so length alone does not count.
    const std::uint32_t ownLength = data ? length : 0;
    const std::uint32_t nextLength = next.data ? next.length : 0;
    const std::uint64_t needed = static_cast<std::uint64_t>(ownLength) + nextLength;
    const bool roomy = data != nullptr && capacity_ >= needed;
    if (!roomy) {
        // With 100 bytes held, no spare room and 20 to add, the new buffer has room for 200, and
        // later joins of up to 80 bytes need no allocation.
        const std::uint64_t room =
            std::min<std::uint64_t>(0xFFFFFFFF, std::max<std::uint64_t>(needed, 2ULL * ownLength));
        auto buffer = std::make_unique_for_overwrite<std::uint8_t[]>(room);
        std::copy_n(data.get(), ownLength, buffer.get());
        data = std::move(buffer);
        capacity_ = static_cast<std::uint32_t>(room);
    }
    std::copy_n(next.data.get(), nextLength, data.get() + ownLength);
    // The joined bytes are one run of the store's when next's follow this record's there.
    if (ownLength == 0) {
        // With no bytes of its own, the record simply takes over next's place in the store.
        storedBytes = next.storedBytes;
    } else if (nextLength != 0 &&
               (storedBytes == nullptr || next.storedBytes != storedBytes + ownLength)) {
        // For 8 bytes at store position 100, a next run at 108 keeps the pointer, while one at 120
        // leaves a gap and clears it. A next without bytes changes nothing.
        storedBytes = nullptr;
    }
    length = ownLength + nextLength;
    warning += next.warning;
    endTicks = next.startTicks;
}

std::unique_ptr<CKovBloc> CKovBloc::SplitAt(std::uint32_t position) {
    if (!HasBytes() || position >= length) {
        return nullptr;
    }
    auto piece = std::make_unique<CKovBloc>(endTicks);
    piece->port = port;
    piece->errorMask = errorMask;
    piece->eventMask = eventMask;
    piece->warning = kSplitWarning;
    // For length 10 and position 4 the piece copies 6 bytes and this record keeps 4, in its old
    // buffer with the room unchanged.
    piece->SetData(data.get() + position, length - position);
    piece->storedNumber = storedNumber;
    // Set after SetData, which would clear it.
    piece->storedBytes = storedBytes != nullptr ? storedBytes + position : nullptr;
    length = position;
    return piece;
}

std::unique_ptr<CKovBloc> CKovBloc::SplitAfterLineEnd() {
    if (!HasBytes()) {
        return nullptr;
    }
    bool seen = false;
    std::uint32_t lastLineEnd = 0;
    int inARow = 0;
    // Stops at the second line end in a row or at the first other byte after one. In A CR LF B the
    // last line end is at 2 and the cut at 3; in A CR B the cut is at 2. Of three line ends in a
    // row, the third goes to the piece.
    for (std::uint32_t i = 0; i < length; ++i) {
        if (IsLineEnd(data[i])) {
            seen = true;
            lastLineEnd = i;
            if (++inARow == 2) {
                break;
            }
        } else {
            if (inARow == 1) {
                break;
            }
            inARow = 0;
        }
    }
    if (!seen) {
        return nullptr;
    }
    return SplitAt(lastLineEnd + 1);  // null when the line end closes the data
}

}  // namespace korvane
