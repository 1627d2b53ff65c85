/*
 * Gathers small writes in the buffer and passes them to the sink in order, when room runs out or
 * on Flush.
 */
#include "ByteWriter.h"

#include <cstring>

namespace korvane {

ByteWriter::ByteWriter(ByteSink& sink)
    : sink_(sink), buffer_(std::make_unique_for_overwrite<std::uint8_t[]>(kBufferSize)) {}

void ByteWriter::Bytes(const std::uint8_t* bytes, std::size_t count) {
    if (used_ + count > kBufferSize) {
        Flush();
        // Too long even for the emptied buffer; flushing first kept the order.
        if (count > kBufferSize) {
            sink_.Write(bytes, count);
            return;
        }
    }
    if (count > 0) {
        std::memcpy(buffer_.get() + used_, bytes, count);
    }
    used_ += count;
}

void ByteWriter::Flush() {
    if (used_ > 0) {
        sink_.Write(buffer_.get(), used_);
        // Reached only if Write did not throw.
        used_ = 0;
    }
}

}  // namespace korvane
