/*
 * Turns numbers into little-endian bytes in a buffer that is handed to the sink when the next
 * write would not fit. Destruction drops what is still buffered, so the last write must be
 * followed by Flush.
 */
#pragma once

#include <cstdint>
#include <memory>

#include "ByteSink.h"

namespace korvane {

// Writes little-endian numbers and byte runs to a sink through a buffer of its own; Flush hands
// the buffered bytes over.
class ByteWriter {
  public:
    explicit ByteWriter(ByteSink& sink);
    ByteWriter(const ByteWriter&) = delete;
    ByteWriter& operator=(const ByteWriter&) = delete;

    void U8(std::uint8_t value) { Little(value, 1); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void U64(std::uint64_t value) { Little(value, 8); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void Bytes(const std::uint8_t* bytes, std::size_t count);
    void Flush();

  private:
    static constexpr std::size_t kBufferSize = 256 * 1024;

    // The lowest byte goes first: U16(0x1234) stores 0x34, then 0x12, and I32(-2) stores FE FF FF
    // FF. At most 8 bytes are written, which fit once flushed.
    void Little(std::uint64_t value, unsigned width) {
        if (used_ + width > kBufferSize) {
            Flush();
        }
        for (unsigned i = 0; i < width; ++i) {
            buffer_[used_ + i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        used_ += width;
    }

    ByteSink& sink_;
    std::unique_ptr<std::uint8_t[]> buffer_;
    std::size_t used_ = 0;
};

}  // namespace korvane
