#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "ByteSink.h"

namespace korvane {

// Bytes for a file descriptor (a file, a pipe, standard output), gathered and written in
// batches: when the batch is full and at every Flush. A write that fails throws CaptureFileError
// (WriteFailed); a pipe whose reader has gone is marked as closed first, so that a stream can end
// quietly. SIGPIPE must be ignored for that (a pipe's EPIPE is otherwise a signal).
class DescriptorSink final : public ByteSink {
  public:
    explicit DescriptorSink(int fd) : fd_(fd) {}
    void Write(const std::uint8_t* bytes, std::size_t count) override;
    void Flush();
    // The reader of the pipe has gone: nothing more can be written.
    [[nodiscard]] bool ReaderGone() const { return readerGone_; }
    // Whether the reader of a pipe or FIFO has gone, asked without writing: a stream with nothing
    // to write learns it too. Marks the sink as closed.
    [[nodiscard]] bool CheckReaderGone();
    [[nodiscard]] std::uint64_t Written() const { return written_; }

  private:
    // Writes every byte to the descriptor at once.
    void WriteOut(const std::uint8_t* bytes, std::size_t count);

    static constexpr std::size_t kBatch = 64 * 1024;
    int fd_;
    std::vector<std::uint8_t> batch_;
    bool readerGone_ = false;
    std::uint64_t written_ = 0;
};

}  // namespace korvane
