/*
 * Serves byte runs by pointer, straight from the memory image or, for a descriptor, from a window
 * that Fill slides along the file. The offset moves on only after a run is fully available, so a
 * failed read leaves it where it was.
 */
#include "ByteReader.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>

#include "CaptureFileError.h"

namespace korvane {

namespace {
constexpr std::uint64_t kChunk = 256 * 1024;
}

const std::uint8_t* ByteReader::Bytes(std::uint64_t count) {
    // Compared with what remains, so that a huge count from a damaged file cannot overflow a sum
    // with the offset.
    if (count > Remaining()) {
        throw CaptureFileError(CaptureFileError::Cause::EndOfFile, offset_);
    }
    if (fd_ < 0) {
        const std::uint8_t* start = bytes_.data() + offset_;
        offset_ += count;
        return start;
    }
    if (offset_ + count > windowStart_ + window_.size()) {
        Fill(count);
    }
    const std::uint8_t* start = window_.data() + (offset_ - windowStart_);
    offset_ += count;
    return start;
}

void ByteReader::Fill(std::uint64_t count) {
    // The bytes read ahead and not taken yet move to the front; then the file is read on.
    const std::uint64_t kept = windowStart_ + window_.size() - offset_;
    if (kept != 0) {
        std::memmove(window_.data(), window_.data() + (offset_ - windowStart_), kept);
    }
    windowStart_ = offset_;
    // Reads ahead: 100 bytes asked with 1000 left makes 1000, with a megabyte left 262144. Bytes
    // calls only when fewer than count are kept, so the resize never cuts those off.
    const std::uint64_t wanted = std::min(std::max(count, kChunk), Remaining());
    try {
        window_.resize(wanted);
    } catch (const std::bad_alloc&) {
        throw CaptureFileError(CaptureFileError::Cause::OutOfMemory, offset_);
    }
    std::uint64_t have = kept;
    while (have < wanted) {
        const ssize_t got = ::read(fd_, window_.data() + have, wanted - have);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            throw CaptureFileError(CaptureFileError::Cause::OpenFailed, offset_,
                                   std::strerror(errno));
        }
        if (got == 0) {  // the file became shorter while it was read
            window_.resize(have);
            if (have < count) {
                // Names the offset where the data ran out, not where the run began.
                throw CaptureFileError(CaptureFileError::Cause::EndOfFile, offset_ + have);
            }
            return;
        }
        have += static_cast<std::uint64_t>(got);
    }
}

}  // namespace korvane
