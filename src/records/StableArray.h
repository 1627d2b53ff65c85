#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>

#include "LargeBlocks.h"

namespace korvane {

// An append-only array of plain values in large blocks that never move: one thread appends while
// others read the values it appended before (they learn of them through a lock, which orders the
// reads after the writes). The table of blocks has a fixed place and size, so that appending a
// block changes nothing a reader looks at. The oldest values may be given back a block at a time;
// the table is a ring, so that indexes never run out while the values held fit it.
template <typename T>
class StableArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>);

  public:
    static constexpr std::uint64_t kPerBlock = largeBlocks::kBlockSize / sizeof(T);
    // The blocks held at once at most.
    static constexpr std::uint64_t kMaxBlocks = std::uint64_t{1} << 17;

    // `first` is the index of the first value appended: as if that many had been appended and
    // given back (a long run's numbering, for tests).
    explicit StableArray(std::uint64_t first = 0)
        : blocks_(static_cast<T**>(std::calloc(kMaxBlocks, sizeof(T*)))),
          size_(first),
          freedBlocks_(first / kPerBlock) {
        if (blocks_ == nullptr) {
            throw std::bad_alloc();
        }
        if (first % kPerBlock != 0) {
            Slot(first / kPerBlock) =
                static_cast<T*>(largeBlocks::Allocate(largeBlocks::kBlockSize));
        }
    }
    ~StableArray() {
        for (std::uint64_t block = freedBlocks_; block * kPerBlock < size_; ++block) {
            largeBlocks::Free(Slot(block), largeBlocks::kBlockSize);
        }
    }
    StableArray(const StableArray&) = delete;
    StableArray& operator=(const StableArray&) = delete;

    // Appends a value and returns its index. Throws std::bad_alloc when there is no memory, also
    // when the values held would not fit the table (256 GiB of them: far beyond any memory), so
    // that whoever appends meets one kind of failure, the one it handles.
    std::uint64_t push_back(const T& value) {
        const std::uint64_t index = size_;
        const std::uint64_t block = index / kPerBlock;
        if (index % kPerBlock == 0) {
            if (block - freedBlocks_ >= kMaxBlocks) {
                throw std::bad_alloc();
            }
            Slot(block) = static_cast<T*>(largeBlocks::Allocate(largeBlocks::kBlockSize));
        }
        Slot(block)[index % kPerBlock] = value;
        size_ = index + 1;
        return index;
    }

    [[nodiscard]] const T& operator[](std::uint64_t index) const {
        return Slot(index / kPerBlock)[index % kPerBlock];
    }
    // Values appended so far, the given back ones included.
    [[nodiscard]] std::uint64_t size() const { return size_; }
    // The blocks of values held now.
    [[nodiscard]] std::uint64_t HeldBlocks() const {
        return (size_ + kPerBlock - 1) / kPerBlock - freedBlocks_;
    }

    // Gives back the blocks that hold only values below `index`; those values are gone.
    void ReleaseBefore(std::uint64_t index) {
        while ((freedBlocks_ + 1) * kPerBlock <= std::min(index, size_)) {
            largeBlocks::Free(Slot(freedBlocks_), largeBlocks::kBlockSize);
            Slot(freedBlocks_) = nullptr;
            ++freedBlocks_;
        }
    }

  private:
    [[nodiscard]] T*& Slot(std::uint64_t block) const { return blocks_.get()[block % kMaxBlocks]; }

    struct FreeTable {
        void operator()(T** table) const noexcept { std::free(table); }
    };
    // Calloc'd: the pages of the table that no block reaches are never touched.
    std::unique_ptr<T*, FreeTable> blocks_;
    std::uint64_t size_ = 0;
    std::uint64_t freedBlocks_ = 0;
};

}  // namespace korvane
