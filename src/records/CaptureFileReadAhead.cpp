#include "CaptureFileReadAhead.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "CaptureFileStream.h"

namespace korvane {

namespace {

constexpr std::size_t kRecordsPerBatch = 1024;
constexpr std::size_t kBytesPerBatch = 256 * 1024;
// A record of more bytes than this hands its buffer over with the batch instead of being copied.
constexpr std::uint32_t kLargeRecord = 64 * 1024;
// Bytes of records read and not yet given back by the caller beyond which reading waits.
constexpr std::size_t kBytesOut = 1024 * 1024;
// A batch's packed records: the room it starts with, and the most it keeps once used.
constexpr std::size_t kFirstRoom = 64 * 1024;
constexpr std::size_t kMostRoomKept = 1024 * 1024;

// What a packed record begins with; its bytes follow.
struct PackedHead {
    std::int64_t startTicks;
    std::int32_t port;
    std::uint32_t length;
    std::uint32_t errorMask;
    std::uint32_t aside;  // 1: the bytes are the batch's next buffer aside, not here
};
static_assert(sizeof(PackedHead) == 24);

// The room a packed record takes: its head, and its bytes to a multiple of 8 unless aside.
[[nodiscard]] std::size_t PackedSize(const PackedHead& head) {
    return sizeof head + (head.aside != 0 ? 0 : (head.length + 7u) / 8u * 8u);
}

}  // namespace

CaptureFileReadAhead::CaptureFileReadAhead(CaptureFileStream& stream) : stream_(stream) {
    for (Batch& batch : batches_) {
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

std::size_t CaptureFileReadAhead::Pack(Batch& batch, std::size_t at, CKovBloc& record) {
    const std::uint32_t length = record.data ? record.length : 0;
    // A large record's bytes change hands instead of being copied: memory holds them once.
    const bool aside = length > kLargeRecord;
    const PackedHead head{record.startTicks, record.port, length, record.errorMask,
                          aside ? 1u : 0u};
    const std::size_t next = at + PackedSize(head);
    if (next > batch.room) {
        const std::size_t room = std::max({next, batch.room * 2, kFirstRoom});
        auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(room);  // or std::bad_alloc
        std::copy_n(batch.packed.get(), at, bigger.get());
        batch.packed = std::move(bigger);
        batch.room = room;
    }
    std::memcpy(batch.packed.get() + at, &head, sizeof head);
    if (aside) {
        batch.aside.push_back(std::move(record.data));
        record = CKovBloc(std::int64_t{0});
    } else if (length != 0) {
        std::memcpy(batch.packed.get() + at + sizeof head, record.data.get(), length);
    }
    return next;
}

bool CaptureFileReadAhead::Fill(Batch& batch) {
    batch.aside.clear();
    if (batch.room > kMostRoomKept) {
        batch.packed.reset();  // a huge record's room goes back before the batch is used again
        batch.room = 0;
    }
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::size_t used = 0;
    bool more = true;
    try {
        while (count < kRecordsPerBatch && bytes < kBytesPerBatch) {
            if (!stream_.NextInto(record_)) {
                more = false;
                break;
            }
            bytes += record_.length;
            used = Pack(batch, used, record_);
            ++count;
        }
    } catch (...) {
        batch.error = std::current_exception();
        more = false;
    }
    batch.used = used;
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

const RecordView* CaptureFileReadAhead::Next() {
    for (;;) {
        if (current_ != nullptr) {
            if (next_ < current_->used) {
                const std::uint8_t* at = current_->packed.get() + next_;
                PackedHead head{};
                std::memcpy(&head, at, sizeof head);
                view_.port = head.port;
                view_.data = head.aside != 0    ? current_->aside[nextAside_++].get()
                             : head.length != 0 ? at + sizeof head
                                                : nullptr;
                view_.length = head.length;
                view_.errorMask = head.errorMask;
                view_.startTicks = head.startTicks;
                next_ += PackedSize(head);
                return &view_;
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
        nextAside_ = 0;
    }
}

}  // namespace korvane
