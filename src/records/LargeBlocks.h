#pragma once

#include <cstddef>

namespace korvane::largeBlocks {

// The size of the blocks the capture's memory is carved from: one huge page where the kernel
// gives them, so that a capture of millions of records costs a few dozen page faults instead of
// tens of thousands.
inline constexpr std::size_t kBlockSize = 2 * 1024 * 1024;

// A block of `size` bytes straight from the kernel, advised for huge pages; under
// AddressSanitizer from the heap, so that a use after free is still caught; while a BlockPager
// runs, pages of its file. Throws std::bad_alloc when there is no memory.
[[nodiscard]] void* Allocate(std::size_t size);
// Gives back a block that Allocate gave for `size` bytes.
void Free(void* block, std::size_t size) noexcept;

}  // namespace korvane::largeBlocks
