#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteSink.h"

namespace korvane {

// Bytes for a file descriptor (a file, a pipe, standard output), gathered and written in
// batches: when the batch is full and at every Flush. A write that fails throws CaptureFileError
// (WriteFailed); a pipe whose reader has gone is marked as closed first, so that a stream can end
// quietly. SIGPIPE must be ignored for that (a pipe's EPIPE is otherwise a signal).
//
// A sink that never waits (for a live stream, whose reader may stop reading while it stays)
// writes only what the descriptor takes at once, a pipe's atomic size at a time; the rest stays,
// in order, for the next Flush, and Pending says how much that is.
class DescriptorSink final : public ByteSink {
  public:
    enum class Waiting { kForTheReader, kNever };

    explicit DescriptorSink(int fd, Waiting waiting = Waiting::kForTheReader)
        : fd_(fd), waiting_(waiting) {}
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    void Flush();
    // The bytes not written yet.
    [[nodiscard]] std::size_t Pending() const { return batch_.size() - sent_; }
    // Flushes until nothing is pending or `limit` has passed; true when nothing is.
    [[nodiscard]] bool Drain(std::chrono::milliseconds limit);
    // The reader of the pipe has gone: nothing more can be written.
    [[nodiscard]] bool ReaderGone() const { return readerGone_; }
    // Whether the reader of a pipe or FIFO has gone, asked without writing: a stream with nothing
    // to write learns it too. Marks the sink as closed.
    [[nodiscard]] bool CheckReaderGone();
    [[nodiscard]] std::uint64_t Written() const { return written_; }

  private:
    static constexpr std::size_t kBatch = 64 * 1024;
    // Writes up to `count` bytes from the batch's unsent start; false when the descriptor takes
    // nothing now (only when the sink never waits).
    bool WriteSome(std::size_t count, int waitMs);
    // One write of up to `count` bytes from `bytes`; how many it took. Throws CaptureFileError.
    std::size_t WriteOnce(const std::uint8_t* bytes, std::size_t count);

    int fd_;
    Waiting waiting_;
    std::vector<std::uint8_t> batch_;
    std::size_t sent_ = 0;  // the batch's bytes written already
    bool readerGone_ = false;
    std::uint64_t written_ = 0;
};

}  // namespace korvane
