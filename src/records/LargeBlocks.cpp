#include "LargeBlocks.h"

#include "BlockPager.h"

#include <sys/mman.h>

#include <new>

// AddressSanitizer sees a use after free only in memory of the heap.
#if defined(__SANITIZE_ADDRESS__)
#define KORVANE_BLOCKS_ON_HEAP 1
#endif
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KORVANE_BLOCKS_ON_HEAP 1
#endif
#endif

namespace korvane::largeBlocks {

void* Allocate(std::size_t size) {
    if (BlockPager* pager = BlockPager::Current()) {
        if (void* block = pager->Allocate(size)) {
            return block;
        }
    }
#ifdef KORVANE_BLOCKS_ON_HEAP
    return ::operator new(size);
#else
    void* block = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (block == MAP_FAILED) {
        throw std::bad_alloc();
    }
    if (size >= kBlockSize) {
        (void)::madvise(block, size, MADV_HUGEPAGE);  // a hint: without it, plain pages
    }
    return block;
#endif
}

void Free(void* block, std::size_t size) noexcept {
    if (BlockPager::Free(block)) {
        return;
    }
#ifdef KORVANE_BLOCKS_ON_HEAP
    (void)size;
    ::operator delete(block);
#else
    (void)::munmap(block, size);
#endif
}

}  // namespace korvane::largeBlocks
