#pragma once

#include <cstdint>
#include <span>

namespace korvane {

// Reads little-endian numbers and byte runs from a file image, never past its end: a read that
// does not fit throws CaptureFileError (EndOfFile) with the offset of the field it began.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    [[nodiscard]] std::uint8_t U8();
    [[nodiscard]] std::uint16_t U16();
    [[nodiscard]] std::uint32_t U32();
    [[nodiscard]] std::uint64_t U64();
    [[nodiscard]] std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    [[nodiscard]] std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    // The next `count` bytes, which stay owned by the image.
    [[nodiscard]] const std::uint8_t* Bytes(std::uint64_t count);
    void Skip(std::uint64_t count) { (void)Bytes(count); }

    [[nodiscard]] std::uint64_t Offset() const { return offset_; }
    [[nodiscard]] std::uint64_t Remaining() const { return bytes_.size() - offset_; }

  private:
    [[nodiscard]] std::uint64_t Little(unsigned width);

    std::span<const std::uint8_t> bytes_;
    std::uint64_t offset_ = 0;
};

}  // namespace korvane
