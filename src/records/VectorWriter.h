/*
 * Every number goes through one shift loop that appends its lowest byte first, signed ones after a
 * cast to the unsigned type of the same width.
 */
#pragma once

#include <cstdint>
#include <vector>

namespace korvane {

// Appends little-endian numbers and byte runs to a vector: a record encoded in memory.
class VectorWriter {
  public:
    explicit VectorWriter(std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}

    void U8(std::uint8_t value) { Little(value, 1); }
    void U16(std::uint16_t value) { Little(value, 2); }
    void U32(std::uint32_t value) { Little(value, 4); }
    void U64(std::uint64_t value) { Little(value, 8); }
    void I32(std::int32_t value) { U32(static_cast<std::uint32_t>(value)); }
    void I64(std::int64_t value) { U64(static_cast<std::uint64_t>(value)); }
    void Bytes(const std::uint8_t* bytes, std::size_t count) {
        if (count != 0) {
            bytes_.insert(bytes_.end(), bytes, bytes + count);
        }
    }

  private:
    // 0x0102 with width 2 appends 02, then 01, whatever the machine's own byte order.
    void Little(std::uint64_t value, unsigned width) {
        for (unsigned i = 0; i < width; ++i) {
            bytes_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
        }
    }

    // A reference: the caller's vector must outlive the writer, and its earlier content stays in
    // front.
    std::vector<std::uint8_t>& bytes_;
};

}  // namespace korvane
