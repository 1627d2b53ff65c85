/*
 * Collects bytes in memory and passes them to the descriptor in large writes. Less than a full
 * batch stays in memory until Flush, so the caller has to end with one.
 */
#include "DescriptorSink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CaptureFileError.h"

namespace korvane {

void DescriptorSink::Write(const std::uint8_t* bytes, std::size_t count) {
    // Appended whole, so the batch may pass its limit: 60000 bytes plus 10000 go out together as
    // 70000.
    batch_.insert(batch_.end(), bytes, bytes + count);
    if (batch_.size() >= kBatch) {
        Flush();
    }
}

void DescriptorSink::Flush() {
    std::size_t done = 0;
    while (done < batch_.size()) {
        const ssize_t wrote = ::write(fd_, batch_.data() + done, batch_.size() - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            // Saved at once, since later calls may change errno.
            const int error = errno;
            if (error == EPIPE) {
                readerGone_ = true;
            }
            // Part of the batch may be out already; dropping it keeps a later Flush from sending
            // those bytes twice.
            batch_.clear();
            throw CaptureFileError(CaptureFileError::Cause::WriteFailed, written_,
                                   std::strerror(error));
        }
        done += static_cast<std::size_t>(wrote);
        written_ += static_cast<std::uint64_t>(wrote);
    }
    batch_.clear();
}

bool DescriptorSink::CheckReaderGone() {
    // A pipe whose reader has gone polls as an error for its writer; nothing else is asked for.
    pollfd descriptor{fd_, 0, 0};
    // The zero timeout makes poll return at once.
    if (::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & POLLERR) != 0) {
        readerGone_ = true;
    }
    return readerGone_;
}

}  // namespace korvane
