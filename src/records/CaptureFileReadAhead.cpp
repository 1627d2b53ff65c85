#include "CaptureFileReadAhead.h"

#include <utility>

#include "CaptureFileStream.h"

namespace korvane {

namespace {

constexpr std::size_t kRecordsPerBatch = 1024;
constexpr std::size_t kBytesPerBatch = 256 * 1024;
// A record slot that held more bytes than this gives its buffer back before it is used again,
// so that a capture of large records does not leave every slot holding a large buffer.
constexpr std::uint32_t kLargeRecord = 64 * 1024;
// Bytes of records read and not yet given back by the caller beyond which reading waits.
constexpr std::size_t kBytesOut = 1024 * 1024;

}  // namespace

CaptureFileReadAhead::CaptureFileReadAhead(CaptureFileStream& stream) : stream_(stream) {
    for (Batch& batch : batches_) {
        batch.records.reserve(kRecordsPerBatch);
        empty_.push_back(&batch);
    }
    reader_ = std::thread([this] { Read(); });
}

CaptureFileReadAhead::~CaptureFileReadAhead() {
    {
        const std::lock_guard<std::mutex> hold(lock_);
        stopping_ = true;
    }
    changed_.notify_all();
    reader_.join();
}

bool CaptureFileReadAhead::Fill(Batch& batch) {
    std::size_t count = 0;
    std::size_t bytes = 0;
    bool more = true;
    try {
        while (count < kRecordsPerBatch && bytes < kBytesPerBatch) {
            if (count == batch.records.size()) {
                batch.records.emplace_back(std::int64_t{0});
            }
            CKovBloc& record = batch.records[count];
            if (record.length > kLargeRecord) {
                record = CKovBloc(std::int64_t{0});
            }
            if (!stream_.NextInto(record)) {
                more = false;
                break;
            }
            bytes += record.length;
            ++count;
        }
    } catch (...) {
        batch.error = std::current_exception();
        more = false;
    }
    batch.count = count;
    batch.bytes = bytes;
    return more;
}

void CaptureFileReadAhead::Read() {
    for (;;) {
        Batch* batch = nullptr;
        {
            std::unique_lock<std::mutex> hold(lock_);
            changed_.wait(hold,
                          [&] { return stopping_ || (!empty_.empty() && bytesOut_ < kBytesOut); });
            if (stopping_) {
                return;
            }
            batch = empty_.front();
            empty_.pop_front();
        }
        batch->last = !Fill(*batch);
        {
            const std::lock_guard<std::mutex> hold(lock_);
            full_.push_back(batch);
            bytesOut_ += batch->bytes;
        }
        changed_.notify_all();
        if (batch->last) {
            return;
        }
    }
}

const CKovBloc* CaptureFileReadAhead::Next() {
    for (;;) {
        if (current_ != nullptr) {
            if (next_ < current_->count) {
                return &current_->records[next_++];
            }
            if (current_->error) {
                ended_ = true;
                std::rethrow_exception(std::exchange(current_->error, nullptr));
            }
            ended_ = ended_ || current_->last;
        }
        if (ended_) {
            return nullptr;
        }
        std::unique_lock<std::mutex> hold(lock_);
        if (current_ != nullptr) {
            bytesOut_ -= current_->bytes;
            empty_.push_back(current_);
            current_ = nullptr;
            changed_.notify_all();
        }
        changed_.wait(hold, [&] { return !full_.empty(); });
        current_ = full_.front();
        full_.pop_front();
        next_ = 0;
    }
}

}  // namespace korvane
