#include "ByteWriter.h"

namespace korvane {

namespace {
constexpr std::size_t kBufferSize = 256 * 1024;
}

ByteWriter::ByteWriter(ByteSink& sink) : sink_(sink) {
    buffer_.reserve(kBufferSize);
}

void ByteWriter::Little(std::uint64_t value, unsigned width) {
    if (buffer_.size() + width > kBufferSize) {
        Flush();
    }
    for (unsigned i = 0; i < width; ++i) {
        buffer_.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
    }
}

void ByteWriter::Bytes(const std::uint8_t* bytes, std::size_t count) {
    if (buffer_.size() + count > kBufferSize) {
        Flush();
        if (count > kBufferSize) {
            sink_.Write(bytes, count);
            return;
        }
    }
    buffer_.insert(buffer_.end(), bytes, bytes + count);
}

void ByteWriter::Flush() {
    if (!buffer_.empty()) {
        sink_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
    }
}

}  // namespace korvane
