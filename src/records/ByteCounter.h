#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// A writer with the methods of VectorWriter that only counts the bytes written: the size of an
// encoding, learned before it is written into room made for it (SpanWriter).
class ByteCounter {
  public:
    void U8(std::uint8_t /*value*/) { count_ += 1; }
    void U16(std::uint16_t /*value*/) { count_ += 2; }
    void U32(std::uint32_t /*value*/) { count_ += 4; }
    void U64(std::uint64_t /*value*/) { count_ += 8; }
    void I32(std::int32_t /*value*/) { count_ += 4; }
    void I64(std::int64_t /*value*/) { count_ += 8; }
    void Bytes(const std::uint8_t* /*bytes*/, std::size_t count) { count_ += count; }

    [[nodiscard]] std::size_t Count() const { return count_; }

  private:
    std::size_t count_ = 0;
};

}  // namespace korvane
