#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace korvane {

// Writes little-endian numbers and byte runs into memory that already has room for them (as
// much as a ByteCounter counted for the same writes): no check, no growth, no allocation.
class SpanWriter {
  public:
    explicit SpanWriter(std::uint8_t* at) : at_(at) {}

    void U8(std::uint8_t value) { Little(value, 1); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void U64(std::uint64_t value) { Little(value, 8); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void Bytes(const std::uint8_t* bytes, std::size_t count) {
        if (count != 0) {
            std::memcpy(at_, bytes, count);
            at_ += count;
        }
    }

    // Where the next byte goes.
    [[nodiscard]] const std::uint8_t* At() const { return at_; }

  private:
    void Little(std::uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i) {
            at_[i] = static_cast<std::uint8_t>(value >> (8 * i));
        }
        at_ += width;
    }

    std::uint8_t* at_;
};

}  // namespace korvane
