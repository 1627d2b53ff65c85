#pragma once

#include <cstddef>

namespace korvane {

// Where capture records live: fixed-size slots carved from large blocks that the kernel may back
// with huge pages, instead of one heap allocation each. A capture of millions of records then
// costs a few dozen page faults instead of tens of thousands, and each record its own size
// without the heap's per-allocation overhead. Freed slots are kept for the next records; blocks
// are never given back. Thread-safe. Under AddressSanitizer records use the heap, so that a use
// after free is still caught.
class RecordSlots {
  public:
    // Room for one object of `size` bytes (at most the slot size), aligned for any record.
    [[nodiscard]] static void* Allocate(std::size_t size);
    // Gives back what Allocate gave for an object of `size` bytes.
    static void Free(void* slot, std::size_t size) noexcept;
};

}  // namespace korvane
