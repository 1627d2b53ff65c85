#include "CaptureFileStream.h"

#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "MarksBlock.h"
#include "TickCounter.h"
#include "WallClockTrailer.h"

#include <unistd.h>

#include <array>
#include <new>
#include <string>
#include <vector>

namespace korvane {

CaptureFileStream::CaptureFileStream(const std::filesystem::path& path)
    : file_(CaptureFile::OpenForReading(path, size_)), in_(file_.get(), size_) {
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
    if (size_ >= in_.Offset() + tail.size() &&
        ::pread(file_.get(), tail.data(), tail.size(), static_cast<off_t>(size_ - tail.size())) ==
            static_cast<ssize_t>(tail.size())) {
        ByteReader block(tail);
        startTime_ = wallClockTrailer::Read(block);
    }
    // The marks end where the start time begins, or at the file's end without one.
    ReadMarks(size_ - (startTime_ ? wallClockTrailer::kSize : 0));
}

void CaptureFileStream::ReadMarks(std::uint64_t end) {
    std::array<std::uint8_t, marksBlock::kFooterSize> footer{};
    const std::uint64_t recordsAt = in_.Offset();
    std::uint64_t blockSize = 0;
    if (info_.recordCount == 0 || end < recordsAt + marksBlock::kEmptySize ||
        ::pread(file_.get(), footer.data(), footer.size(),
                static_cast<off_t>(end - footer.size())) != static_cast<ssize_t>(footer.size()) ||
        !marksBlock::IsFooter(footer.data(), blockSize)) {
        return;  // no marks
    }
    const std::string where = "the marks before byte " + std::to_string(end);
    if (blockSize < marksBlock::kEmptySize || blockSize > end - recordsAt) {
        info_.marksProblem = where + " are damaged, a block size of " + std::to_string(blockSize) +
                             " bytes; the capture is read without them";
        return;
    }
    // Far more than any capture's marks (a million marks of 60 bytes): a larger size is damage.
    constexpr std::uint64_t kLargestBlock = std::uint64_t{64} << 20;
    if (blockSize > kLargestBlock) {
        info_.marksProblem = where + " are damaged, a block size of " + std::to_string(blockSize) +
                             " bytes; the capture is read without them";
        return;
    }
    std::vector<std::uint8_t> block;
    try {
        block.resize(static_cast<std::size_t>(blockSize));
    } catch (const std::bad_alloc&) {
        info_.marksProblem = where + " do not fit in memory; the capture is read without them";
        return;
    }
    if (::pread(file_.get(), block.data(), block.size(), static_cast<off_t>(end - blockSize)) !=
        static_cast<ssize_t>(block.size())) {
        info_.marksProblem = where + " cannot be read; the capture is read without them";
        return;
    }
    ByteReader in(block);
    std::optional<std::string> problem;
    if (!marksBlock::IsMagic(in.Bytes(marksBlock::kMagicSize))) {
        problem = "no start of the marks where they start";
    } else {
        problem = marksBlock::ReadAfterMagic(in, info_.recordCount, 0, marks_);
    }
    if (problem) {
        info_.marksProblem = where + " are damaged, " + *problem +
                             " (in the block); the capture is read without them";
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
