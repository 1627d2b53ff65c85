#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include "CKovBloc.h"

namespace korvane {

class CaptureFileStream;

// A capture file's records read on a thread of their own, a batch at a time, while the caller
// works on the batch before: for tools that go through a large capture once and do work on each
// record. Memory holds three batches of records at most (a batch ends at 256 KiB of bytes), never
// the capture; while the caller holds batches of more than 1 MiB of bytes (a huge record), the
// next one waits.
//
// The stream is the reading thread's until this ends: the caller reads its header before.
class CaptureFileReadAhead {
  public:
    explicit CaptureFileReadAhead(CaptureFileStream& stream);
    ~CaptureFileReadAhead();
    CaptureFileReadAhead(const CaptureFileReadAhead&) = delete;
    CaptureFileReadAhead& operator=(const CaptureFileReadAhead&) = delete;

    // The next record, valid until the next call; null after the last one. Throws what reading
    // threw (CaptureFileError on a damaged record) once the records before it are handed out.
    [[nodiscard]] const CKovBloc* Next();

  private:
    // Each batch on cache lines of its own: the reader fills one while the caller reads
    // another, and neither slows the other down by writing next to what it reads.
    struct alignas(64) Batch {
        std::vector<CKovBloc> records;  // the first `count` were read; the rest wait for reuse
        std::size_t count = 0;
        std::size_t bytes = 0;     // of the records read
        std::exception_ptr error;  // reading stopped after the records read
        bool last = false;         // no batch follows
    };
    void Read();
    // Fills the batch from the stream; false when the reading ends with it. The count is set
    // once at the end.
    bool Fill(Batch& batch);

    CaptureFileStream& stream_;
    std::array<Batch, 3> batches_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Batch*> full_;   // read, in order, for the caller
    std::deque<Batch*> empty_;  // handed back by the caller, for the reader
    std::size_t bytesOut_ = 0;  // of the batches in full_ and current_
    bool stopping_ = false;
    Batch* current_ = nullptr;  // the caller's
    std::size_t next_ = 0;      // in current_
    bool ended_ = false;
    std::thread reader_;
};

}  // namespace korvane
