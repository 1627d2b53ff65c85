/*
 * Every byte leaves through WriteOnce, which retries interrupted writes, counts what was taken and
 * turns any other failure into an exception. Between calls batch_ and sent_ act as a queue: bytes
 * before sent_ have gone, the rest are still owed, so a partial write only moves sent_. A sink
 * that waits for its reader empties this queue in Flush or throws, while one that never waits may
 * keep a remainder that later calls send first.
 */
#include "DescriptorSink.h"

#include <limits.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "CaptureFileError.h"

namespace korvane {

void DescriptorSink::Write(const std::uint8_t* bytes, std::size_t count) {
    // Gathered bytes are older than these, so they must go first. A sink that never waits always
    // queues instead, since the descriptor may refuse part.
    if (count >= kBatch && waiting_ == Waiting::kForTheReader) {
        // Written from where they are: a long record's bytes are never copied into the batch.
        Flush();
        std::size_t done = 0;
        while (done < count) {
            done += WriteOnce(bytes + done, count - done);
        }
        return;
    }
    batch_.insert(batch_.end(), bytes, bytes + count);
    if (Pending() >= kBatch) {
        Flush();
    }
}

bool DescriptorSink::WriteSome(std::size_t count, int waitMs) {
    if (waiting_ == Waiting::kNever) {
        // A pipe that polls writable takes PIPE_BUF bytes without blocking.
        pollfd descriptor{fd_, POLLOUT, 0};
        const int ready = ::poll(&descriptor, 1, waitMs);
        if (ready == 0 || (ready < 0 && errno == EINTR)) {
            return false;
        }
        count = std::min<std::size_t>(count, PIPE_BUF);
    }
    sent_ += WriteOnce(batch_.data() + sent_, count);
    return true;
}

std::size_t DescriptorSink::WriteOnce(const std::uint8_t* bytes, std::size_t count) {
    for (;;) {
        const ssize_t wrote = ::write(fd_, bytes, count);
        if (wrote >= 0) {
            written_ += static_cast<std::uint64_t>(wrote);
            return static_cast<std::size_t>(wrote);
        }
        if (errno == EINTR) {
            continue;
        }
        const int error = errno;
        if (error == EPIPE) {
            readerGone_ = true;
        }
        // The unsent bytes are dropped, so Pending becomes 0 and a later Flush does not try them
        // again.
        batch_.clear();
        sent_ = 0;
        throw CaptureFileError(CaptureFileError::Cause::WriteFailed, written_,
                               std::strerror(error));
    }
}

void DescriptorSink::Flush() {
    while (Pending() > 0 && WriteSome(Pending(), 0)) {
    }
    if (Pending() == 0) {
        batch_.clear();
        sent_ = 0;
    } else if (sent_ >= batch_.size() / 2) {
        // Moving the rest forward waits until half is sent: of 100000 bytes, 40000 sent stay in
        // place, 50000 are erased.
        batch_.erase(batch_.begin(), batch_.begin() + static_cast<std::ptrdiff_t>(sent_));
        sent_ = 0;
    }
}

bool DescriptorSink::Drain(std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    for (;;) {
        Flush();
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            until - std::chrono::steady_clock::now());
        if (Pending() == 0 || left.count() <= 0) {
            return Pending() == 0;
        }
        (void)WriteSome(Pending(), static_cast<int>(std::min<std::int64_t>(left.count(), 50)));
    }
}

bool DescriptorSink::CheckReaderGone() {
    // A pipe whose reader has gone polls as an error for its writer; nothing else is asked for.
    pollfd descriptor{fd_, 0, 0};
    // POLLERR is reported even though no events are requested.
    if (::poll(&descriptor, 1, 0) == 1 && (descriptor.revents & POLLERR) != 0) {
        readerGone_ = true;
    }
    return readerGone_;
}

}  // namespace korvane
