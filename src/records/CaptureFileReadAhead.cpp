#include "CaptureFileReadAhead.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include "CaptureFileError.h"
#include "CaptureFileStream.h"

namespace korvane {

namespace {

constexpr std::size_t kRecordsPerBatch = 4096;
constexpr std::size_t kBytesPerBatch = 256 * 1024;
// A record of more bytes than this has its bytes in a buffer of their own beside the batch: the
// batch's room stays small.
constexpr std::uint32_t kLargeRecord = 64 * 1024;
// Bytes of records read and not yet given back by the caller beyond which reading waits.
constexpr std::size_t kBytesOut = 1024 * 1024;
// A batch's packed records: the room it starts with, and the most it keeps once used.
constexpr std::size_t kFirstRoom = 64 * 1024;
constexpr std::size_t kMostRoomKept = 1024 * 1024;

// A packed record: numbers of variable length (7 bits a byte, the low ones first) around its
// bytes, in the order the file holds them, so that the bytes are copied as soon as they are read
// (reading on may move the window they are in). Most records of a serial line carry a few bytes
// on a port of one digit a few milliseconds after the one before: a dozen bytes packed, so that
// few cache lines pass from the reading processor to the other.
//   (length << 1) | aside, port (zigzag), the bytes unless they are aside, line errors, stamp
//   less the batch's record before it (zigzag; the first record's against 0).
constexpr std::size_t kMostHeadBytes = 5 + 5 + 5 + 10;

// A signed number as an unsigned one that is small when the number is near 0 either way.
[[nodiscard]] std::uint64_t ZigZag(std::int64_t value) {
    return (static_cast<std::uint64_t>(value) << 1) ^ static_cast<std::uint64_t>(value >> 63);
}
[[nodiscard]] std::int64_t UnZigZag(std::uint64_t value) {
    return static_cast<std::int64_t>((value >> 1) ^ (0 - (value & 1)));
}

std::uint8_t* PutNumber(std::uint8_t* at, std::uint64_t value) {
    while (value >= 0x80) {
        *at++ = static_cast<std::uint8_t>(value | 0x80);
        value >>= 7;
    }
    *at++ = static_cast<std::uint8_t>(value);
    return at;
}

// Written by PutNumber in this process: never longer than 10 bytes.
[[nodiscard]] std::uint64_t TakeNumber(const std::uint8_t*& at) {
    std::uint64_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const std::uint8_t byte = *at++;
        value |= static_cast<std::uint64_t>(byte & 0x7F) << shift;
        if ((byte & 0x80) == 0) {
            return value;
        }
    }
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

void CaptureFileReadAhead::PackedBytes::Reserve(std::size_t most, std::size_t kept) {
    if (most <= room) {
        return;
    }
    const std::size_t grown = std::max({most, room * 2, kFirstRoom});
    auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(grown);  // or std::bad_alloc
    std::copy_n(bytes.get(), kept, bigger.get());
    bytes = std::move(bigger);
    room = grown;
}

void CaptureFileReadAhead::PackedBytes::TrimAfterHugeRecord() {
    if (room > kMostRoomKept) {
        bytes.reset();
        room = 0;
    }
}

std::size_t CaptureFileReadAhead::PackBytes(Batch& batch, std::size_t at, const RecordView& view) {
    const std::uint32_t length = view.length;
    // A large record's bytes are kept once, aside, instead of in the packed records.
    const bool aside = length > kLargeRecord;
    packing_.Reserve(at + kMostHeadBytes + (aside ? 0 : length), at);
    std::uint8_t* const start = packing_.bytes.get() + at;
    std::uint8_t* put = PutNumber(start, std::uint64_t{length} << 1 | (aside ? 1u : 0u));
    put = PutNumber(put, ZigZag(view.port));
    if (aside) {
        try {
            auto bytes = std::make_unique_for_overwrite<std::uint8_t[]>(length);
            std::memcpy(bytes.get(), view.data, length);
            batch.aside.push_back(std::move(bytes));
        } catch (const std::bad_alloc&) {
            // As the file's load says it: where the bytes that found no room begin.
            throw CaptureFileError(CaptureFileError::Cause::OutOfMemory, stream_.Offset() - length);
        }
    } else if (length != 0) {
        std::memcpy(put, view.data, length);
        put += length;
    }
    return at + static_cast<std::size_t>(put - start);
}

std::size_t CaptureFileReadAhead::PackRest(std::size_t at, std::int64_t& previousTicks,
                                           const RecordView& view) {
    std::uint8_t* const start = packing_.bytes.get() + at;  // room made by PackBytes
    std::uint8_t* put = PutNumber(start, view.errorMask);
    // Stamps of a damaged file may be far apart: the difference wraps, as its sum does again.
    put = PutNumber(put,
                    ZigZag(static_cast<std::int64_t>(static_cast<std::uint64_t>(view.startTicks) -
                                                     static_cast<std::uint64_t>(previousTicks))));
    previousTicks = view.startTicks;
    return at + static_cast<std::size_t>(put - start);
}

bool CaptureFileReadAhead::Fill(Batch& batch) {
    batch.aside.clear();
    // A huge record's room goes back before the memory is used again.
    batch.packed.TrimAfterHugeRecord();
    packing_.TrimAfterHugeRecord();
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::size_t used = 0;
    std::int64_t previousTicks = 0;
    bool more = true;
    try {
        while (count < kRecordsPerBatch && bytes < kBytesPerBatch) {
            RecordView view;
            if (!stream_.StartNext(view)) {
                more = false;
                break;
            }
            // The record counts once it is read whole: a damaged end leaves `used` before it.
            const std::size_t rest = PackBytes(batch, used, view);
            stream_.FinishNext(view);
            used = PackRest(rest, previousTicks, view);
            bytes += view.length;
            ++count;
        }
    } catch (...) {
        batch.error = std::current_exception();
        more = false;
    }
    // The records read before an error go too, before it.
    try {
        batch.packed.Reserve(used, 0);
        std::copy_n(packing_.bytes.get(), used, batch.packed.bytes.get());
    } catch (const std::bad_alloc&) {
        if (!batch.error) {
            batch.error = std::current_exception();
        }
        more = false;
        used = 0;  // no room for them in the batch: none is handed out
        bytes = 0;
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
                const std::uint8_t* const start = current_->packed.bytes.get() + next_;
                const std::uint8_t* at = start;
                const std::uint64_t sized = TakeNumber(at);
                view_.port = static_cast<std::int32_t>(UnZigZag(TakeNumber(at)));
                view_.length = static_cast<std::uint32_t>(sized >> 1);
                if ((sized & 1) != 0) {
                    view_.data = current_->aside[nextAside_++].get();
                } else {
                    view_.data = view_.length != 0 ? at : nullptr;
                    at += view_.length;
                }
                view_.errorMask = static_cast<std::uint32_t>(TakeNumber(at));
                previousTicks_ =
                    static_cast<std::int64_t>(static_cast<std::uint64_t>(previousTicks_) +
                                              static_cast<std::uint64_t>(UnZigZag(TakeNumber(at))));
                view_.startTicks = previousTicks_;
                next_ += static_cast<std::size_t>(at - start);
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
        previousTicks_ = 0;
    }
}

}  // namespace korvane
