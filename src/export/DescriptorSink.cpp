#include "DescriptorSink.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "CaptureFileError.h"

namespace korvane {

void DescriptorSink::Write(const std::uint8_t* bytes, std::size_t count) {
    if (count >= kBatch) {
        // Written from where they are: a long record's bytes are never copied into the batch.
        Flush();
        WriteOut(bytes, count);
        return;
    }
    batch_.insert(batch_.end(), bytes, bytes + count);
    if (batch_.size() >= kBatch) {
        Flush();
    }
}

void DescriptorSink::Flush() {
    WriteOut(batch_.data(), batch_.size());
    batch_.clear();
}

void DescriptorSink::WriteOut(const std::uint8_t* bytes, std::size_t count) {
    std::size_t done = 0;
    while (done < count) {
        const ssize_t wrote = ::write(fd_, bytes + done, count - done);
        if (wrote < 0) {
            if (errno == EINTR) {
                continue;
            }
            const int error = errno;
            if (error == EPIPE) {
                readerGone_ = true;
            }
            batch_.clear();
            throw CaptureFileError(CaptureFileError::Cause::WriteFailed, written_,
                                   std::strerror(error));
        }
        done += static_cast<std::size_t>(wrote);
        written_ += static_cast<std::uint64_t>(wrote);
    }
}

bool DescriptorSink::CheckReaderGone() {
    // A pipe whose reader has gone polls as an error for its writer; nothing else is asked for.
    pollfd descriptor{fd_, 0, 0};
    if (::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & POLLERR) != 0) {
        readerGone_ = true;
    }
    return readerGone_;
}

}  // namespace korvane
