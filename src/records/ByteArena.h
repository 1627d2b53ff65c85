#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace korvane {

// Where the bytes of the capture's records are kept: copied one record after the other into
// large blocks, where they stay until released. Consecutive records' bytes lie next to each other
// unless a new block began between them. Appended by one thread at a time; the bytes stored are
// read in place by anyone that holds their address.
class ByteArena {
  public:
    ByteArena() = default;
    ~ByteArena();
    ByteArena(const ByteArena&) = delete;
    ByteArena& operator=(const ByteArena&) = delete;

    // Copies `count` bytes in and returns where they are now (null for no bytes). `owner` is the
    // number of the record they belong to; numbers never decrease.
    [[nodiscard]] const std::uint8_t* Store(const std::uint8_t* bytes, std::size_t count,
                                            std::uint64_t owner);
    // Gives back the blocks that hold only bytes of records numbered below `first`.
    void ReleaseBefore(std::uint64_t first);
    // The blocks held now.
    [[nodiscard]] std::uint64_t HeldBlocks() const { return blocks_.size(); }

  private:
    struct Block {
        std::uint8_t* start;
        std::size_t size;
        std::uint64_t lastOwner;
    };
    // A block of at least `count` bytes appended to the list.
    Block& NewBlock(std::size_t count, std::uint64_t owner);

    std::deque<Block> blocks_;
    std::uint8_t* next_ = nullptr;  // the free part of the newest block of the common size
    std::uint8_t* end_ = nullptr;
    Block* current_ = nullptr;
};

}  // namespace korvane
