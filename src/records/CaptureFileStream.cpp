/*
 * Reads a capture forward, one record per call, from a header taken when the file opens. Next,
 * NextInto and the StartNext and FinishNext pair share one position and one count of records read,
 * so they can follow one another, but a started record must be finished before another is begun.
 */
#include "CaptureFileStream.h"

#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "TickCounter.h"
#include "WallClockTrailer.h"

#include <unistd.h>

#include <array>

namespace korvane {

// size_ is declared before file_ and in_: opening fills it in, and in_ is then built with it.
CaptureFileStream::CaptureFileStream(const std::filesystem::path& path)
    : file_(CaptureFile::OpenForReading(path, size_)), in_(file_.get(), size_) {
    // Set before the early return, so that a file of 0 bytes has a frequency too.
    counterFrequency_ = CurrentTickCounter().Frequency();
    if (size_ == 0) {
        return;  // an empty capture
    }
    header_ = CaptureFileHeader::Read(in_);
    if (header_.interrupted) {
        throw CaptureFileError(CaptureFileError::Cause::Interrupted, header_.countOffset);
    }
    info_.fileVersion = header_.fileVersion;
    info_.recordCount = header_.recordCount;
    counterFrequency_ = header_.counterFrequency.value_or(counterFrequency_);
    // The start time is the block at the file's very end, when there is one; the records before
    // it are read as they come.
    std::array<std::uint8_t, wallClockTrailer::kSize> tail{};
    // pread leaves the file position alone, so in_ goes on at the first record. The size check
    // keeps the block from overlapping the header.
    if (size_ >= in_.Offset() + tail.size() &&
        ::pread(file_.get(), tail.data(), tail.size(), static_cast<off_t>(size_ - tail.size())) ==
            static_cast<ssize_t>(tail.size())) {
        ByteReader block(tail);
        startTime_ = wallClockTrailer::Read(block);
    }
}

std::unique_ptr<CKovBloc> CaptureFileStream::Next() {
    if (read_ == info_.recordCount) {
        return nullptr;
    }
    const std::uint16_t schema = records_.ReadTag(info_);
    std::unique_ptr<CKovBloc> record = records_.ReadRecord(schema);
    ++read_;
    return record;
}

bool CaptureFileStream::NextInto(CKovBloc& record) {
    if (read_ == info_.recordCount) {
        return false;
    }
    const std::uint16_t schema = records_.ReadTag(info_);
    records_.ReadRecordInto(schema, record);
    ++read_;
    return true;
}

bool CaptureFileStream::StartNext(RecordView& view) {
    if (read_ == info_.recordCount) {
        return false;
    }
    schema_ = records_.ReadTag(info_);
    records_.ReadRecordBytes(view);
    return true;
}

// Uses the schema StartNext kept, and only here does the record count as read.
void CaptureFileStream::FinishNext(RecordView& view) {
    records_.ReadRecordRest(schema_, view);
    ++read_;
}

}  // namespace korvane
