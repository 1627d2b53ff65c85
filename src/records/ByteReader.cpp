#include "ByteReader.h"

#include "CaptureFileError.h"

namespace korvane {

const std::uint8_t* ByteReader::Bytes(std::uint64_t count) {
    if (count > Remaining()) {
        throw CaptureFileError(CaptureFileError::Cause::EndOfFile, offset_);
    }
    const std::uint8_t* start = bytes_.data() + offset_;
    offset_ += count;
    return start;
}

std::uint64_t ByteReader::Little(unsigned width) {
    const std::uint8_t* start = Bytes(width);
    std::uint64_t value = 0;
    for (unsigned i = width; i-- > 0;) {
        value = (value << 8) | start[i];
    }
    return value;
}

std::uint8_t ByteReader::U8() {
    return static_cast<std::uint8_t>(Little(1));
}
std::uint16_t ByteReader::U16() {
    return static_cast<std::uint16_t>(Little(2));
}
std::uint32_t ByteReader::U32() {
    return static_cast<std::uint32_t>(Little(4));
}
std::uint64_t ByteReader::U64() {
    return Little(8);
}

}  // namespace korvane
