/*
 * Serves slots for records, taking a freed slot first, then the next unused one of the current
 * block, and asking for a new block when that is used up. One mutex guards both the free list and
 * the block's bounds. Sizes above a slot go to the heap, and Free repeats the size test to find
 * the way back, so it must be given the size that Allocate got.
 */
#include "RecordSlots.h"

#include <mutex>
#include <new>

#include "CKovBloc.h"
#include "LargeBlocks.h"

// AddressSanitizer sees a use after free only in memory of the heap.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_SLOTS_ON_HEAP 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_SLOTS_ON_HEAP 1
#endif
#endif

namespace korvane {

#ifndef KORVANE_SLOTS_ON_HEAP
namespace {

// Rounded up so that each slot in a block starts aligned: with an alignment of 16, an object of
// 100 bytes takes 112.
constexpr std::size_t kSlot = (sizeof(CKovBloc) + alignof(std::max_align_t) - 1) /
                              alignof(std::max_align_t) * alignof(std::max_align_t);
constexpr std::size_t kBlock = largeBlocks::kBlockSize;

// Lies in the freed slot itself, so that giving a slot back needs no memory.
struct FreeSlot {
    FreeSlot* next;
};

class Slots {
  public:
    void* Take() {
        const std::lock_guard lock(mutex_);
        if (free_ != nullptr) {
            FreeSlot* slot = free_;
            free_ = slot->next;
            return slot;
        }
        // Also true at the start, when both are null.
        if (next_ == end_) {
            NewBlock();
        }
        void* slot = next_;
        next_ += kSlot;
        return slot;
    }
    void Give(void* slot) noexcept {
        const std::lock_guard lock(mutex_);
        auto* freed = static_cast<FreeSlot*>(slot);
        freed->next = free_;
        free_ = freed;
    }

  private:
    void NewBlock() {
        void* block = largeBlocks::Allocate(kBlock);
        next_ = static_cast<char*>(block);
        // Ends after the last whole slot, so that Take can test for equality: 112-byte slots fit
        // 18724 times and leave 64 bytes unused.
        end_ = next_ + kBlock / kSlot * kSlot;
    }

    std::mutex mutex_;
    FreeSlot* free_ = nullptr;
    char* next_ = nullptr;
    char* end_ = nullptr;
};

Slots& TheSlots() {
    static Slots* slots = new Slots;  // never destroyed: records may outlive static objects
    return *slots;
}

}  // namespace
#endif

void* RecordSlots::Allocate(std::size_t size) {
#ifdef KORVANE_SLOTS_ON_HEAP
    return ::operator new(size);
#else
    if (size > kSlot) {
        return ::operator new(size);
    }
    return TheSlots().Take();
#endif
}

void RecordSlots::Free(void* slot, std::size_t size) noexcept {
#ifdef KORVANE_SLOTS_ON_HEAP
    (void)size;
    ::operator delete(slot);
#else
    if (size > kSlot) {
        ::operator delete(slot);
        return;
    }
    TheSlots().Give(slot);
#endif
}

}  // namespace korvane
