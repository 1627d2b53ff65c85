/*
 * Bump allocation over a list of blocks: Store copies short runs into the current common block and
 * gives long ones their own, and ReleaseBefore frees from the oldest end, going by the last record
 * number noted in each block.
 */
#include "ByteArena.h"

#include <cstring>

#include "LargeBlocks.h"

namespace korvane {

namespace {
// Bytes of a record at least this long get a block of their own, so that no block is left mostly
// empty.
constexpr std::size_t kOwnBlock = largeBlocks::kBlockSize / 4;
}  // namespace

ByteArena::~ByteArena() {
    for (const Block& block : blocks_) {
        largeBlocks::Free(block.start, block.size);
    }
}

ByteArena::Block& ByteArena::NewBlock(std::size_t count, std::uint64_t owner) {
    const std::size_t size = count < kOwnBlock ? largeBlocks::kBlockSize : count;
    auto* start = static_cast<std::uint8_t*>(largeBlocks::Allocate(size));
    try {
        blocks_.push_back({start, size, owner});
    } catch (...) {
        // No list entry owns the block yet, so it would leak.
        largeBlocks::Free(start, size);
        throw;
    }
    return blocks_.back();
}

const std::uint8_t* ByteArena::Store(const std::uint8_t* bytes, std::size_t count,
                                     std::uint64_t owner) {
    if (count == 0) {
        return nullptr;
    }
    std::uint8_t* place = nullptr;
    if (count >= kOwnBlock) {
        place = NewBlock(count, owner).start;
    } else {
        if (static_cast<std::size_t>(end_ - next_) < count) {
            // The pointer survives later growth and release, since the deque changes only at its
            // ends.
            current_ = &NewBlock(count, owner);
            next_ = current_->start;
            end_ = next_ + current_->size;
        }
        place = next_;
        next_ += count;
        current_->lastOwner = owner;
    }
    std::memcpy(place, bytes, count);
    return place;
}

void ByteArena::ReleaseBefore(std::uint64_t first) {
    // A block whose last owner is 9 goes for first 10 but stays for first 9. The current block
    // stays even then, as Store still fills it, and blocks behind it wait.
    while (!blocks_.empty() && blocks_.front().lastOwner < first && &blocks_.front() != current_) {
        largeBlocks::Free(blocks_.front().start, blocks_.front().size);
        blocks_.pop_front();
    }
}

}  // namespace korvane
