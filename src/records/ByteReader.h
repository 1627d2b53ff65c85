#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace korvane {

// Reads little-endian numbers and byte runs from a file image in memory, or as a stream from an
// open file of a known size, never past its end: a read that does not fit throws
// CaptureFileError (EndOfFile) with the offset of the field it began. A stream holds in memory
// only the bytes being read (a window that grows to the longest run asked for), never the file.
class ByteReader {
  public:
    explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes), size_(bytes.size()) {}
    // Reads `size` bytes from the descriptor's current position on; the descriptor stays the
    // caller's.
    ByteReader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

    [[nodiscard]] std::uint8_t U8() { return static_cast<std::uint8_t>(Little<1>()); }
    [[nodiscard]] std::uint16_t U16() { return static_cast<std::uint16_t>(Little<2>()); }
    [[nodiscard]] std::uint32_t U32() { return static_cast<std::uint32_t>(Little<4>()); }
    [[nodiscard]] std::uint64_t U64() { return Little<8>(); }
    [[nodiscard]] std::int32_t I32() { return static_cast<std::int32_t>(U32()); }
    [[nodiscard]] std::int64_t I64() { return static_cast<std::int64_t>(U64()); }
    // The next `count` bytes; they stay valid until the next read.
    [[nodiscard]] const std::uint8_t* Bytes(std::uint64_t count);
    void Skip(std::uint64_t count) { (void)Bytes(count); }

    [[nodiscard]] std::uint64_t Offset() const { return offset_; }
    [[nodiscard]] std::uint64_t Remaining() const { return size_ - offset_; }
    [[nodiscard]] std::uint64_t Size() const { return size_; }

  private:
    // A number of `width` bytes; read where the bytes already are when they are (the common
    // case, kept inline), through Bytes otherwise.
    template <unsigned width>
    [[nodiscard]] std::uint64_t Little() {
        const std::uint8_t* start = nullptr;
        if (fd_ < 0 && offset_ + width <= size_) {
            start = bytes_.data() + offset_;
            offset_ += width;
        } else if (fd_ >= 0 && offset_ + width <= windowStart_ + window_.size()) {
            start = window_.data() + (offset_ - windowStart_);
            offset_ += width;
        } else {
            start = Bytes(width);
        }
        std::uint64_t value = 0;
        for (unsigned i = width; i-- > 0;) {
            value = (value << 8) | start[i];
        }
        return value;
    }
    // Makes the window hold the `count` bytes from offset_ on.
    void Fill(std::uint64_t count);

    std::span<const std::uint8_t> bytes_;
    int fd_ = -1;
    std::uint64_t size_ = 0;
    std::uint64_t offset_ = 0;
    std::vector<std::uint8_t> window_;
    std::uint64_t windowStart_ = 0;  // file offset of window_[0]
};

}  // namespace korvane
