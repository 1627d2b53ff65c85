#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "RecordView.h"

namespace korvane {

class CaptureFileStream;

// A capture file's records read on a thread of their own, a batch at a time, while the caller
// works on the batch before: for tools that cut a large capture into frames, going through it
// once. The caller sees of each record what cutting frames needs (RecordView): the reader takes
// only that from the file, making no record (the status block, queues, warning and modem lines
// are stepped over), and packs it into a batch's buffer, a dozen bytes or so a record, so that
// little memory passes from one processor to the other (whole records, written on one and read
// on the other, cost more than reading them). The reader packs a batch in memory of its own and
// copies it into the batch in one go: packed a few bytes at a time straight into memory the other
// processor read last, each store waited for the other processor to let go of its line, and reading
// took twice as long. Memory holds three batches and the one being packed at most (a batch ends at
// 256 KiB of bytes), never the capture; while the caller holds batches of more than 1 MiB of bytes
// (a huge record), the next one waits.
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
    [[nodiscard]] const RecordView* Next();

  private:
    // Memory for packed records, grown as they come.
    struct PackedBytes {
        std::unique_ptr<std::uint8_t[]> bytes;
        std::size_t room = 0;  // of `bytes`
        // Makes room for `most` bytes, keeping the first `kept`.
        void Reserve(std::size_t most, std::size_t kept);
        // Gives the memory back when a huge record made it larger than memory kept for reuse.
        void TrimAfterHugeRecord();
    };
    // Each batch on cache lines of its own: the reader fills one while the caller reads
    // another, and neither slows the other down by writing next to what it reads.
    struct alignas(64) Batch {
        // The records one after the other: a head of a few bytes, then the bytes.
        PackedBytes packed;
        std::size_t used = 0;   // of `packed`, by the records read; set once it is filled
        std::size_t bytes = 0;  // the records' own bytes
        // The bytes of large records, in order, kept apart from the packed records.
        std::vector<std::unique_ptr<std::uint8_t[]>> aside;
        std::exception_ptr error;  // reading stopped after the records read
        bool last = false;         // no batch follows
    };
    void Read();
    // Fills the batch from the stream; false when the reading ends with it.
    bool Fill(Batch& batch);
    // Packs the port and bytes of the record the stream began at `at` of the reader's own memory,
    // making room for the whole record; returns where its line errors and stamp go. A large
    // record's bytes are put aside in the batch instead.
    std::size_t PackBytes(Batch& batch, std::size_t at, const RecordView& view);
    // Packs the record's line errors and stamp at `at`; returns where the next record goes.
    // `previousTicks` is the stamp of the batch's record before (0 for the first), and becomes
    // this one's.
    std::size_t PackRest(std::size_t at, std::int64_t& previousTicks, const RecordView& view);

    CaptureFileStream& stream_;
    PackedBytes packing_;  // the reader's, each batch packed in it
    std::array<Batch, 3> batches_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::deque<Batch*> full_;   // read, in order, for the caller
    std::deque<Batch*> empty_;  // handed back by the caller, for the reader
    std::size_t bytesOut_ = 0;  // of the batches in full_ and current_
    bool stopping_ = false;
    Batch* current_ = nullptr;        // the caller's
    std::size_t next_ = 0;            // offset in current_->packed
    std::size_t nextAside_ = 0;       // in current_->aside
    std::int64_t previousTicks_ = 0;  // the stamp of the record Next gave last in current_
    RecordView view_;                 // the caller's, of the record Next gave last
    bool ended_ = false;
    std::thread reader_;
};

}  // namespace korvane
