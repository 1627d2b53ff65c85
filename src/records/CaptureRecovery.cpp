/*
 * Scans the mapped partial file once, in the constructor, and remembers how far its records parse;
 * writing then copies bytes by those offsets without parsing them again. The output is the header
 * bytes as they were, a new record count, the complete records unchanged and a marks block built
 * anew. WriteTo and WriteToNew share that content and differ only in how the finished file gets
 * its name. A torn record or unreadable marks reduce what is recovered but do not stop it.
 */
#include "CaptureRecovery.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "CaptureFileError.h"
#include "CaptureFileFormat.h"
#include "CaptureFileInfo.h"
#include "CaptureRecorder.h"
#include "FileSaving.h"
#include "MarksBlock.h"
#include "RecordStreamReader.h"
#include "SaveTarget.h"
#include "VectorWriter.h"

namespace korvane {

CaptureRecovery::CaptureRecovery(const std::filesystem::path& partial) : file_(partial) {
    const std::span<const std::uint8_t> bytes = file_.Bytes();
    ByteReader in(bytes);
    header_ = CaptureFileHeader::Read(in);
    validLength_ = in.Offset();
    if (!header_.interrupted) {
        return;
    }
    RecordStreamReader records(in);
    CaptureFileInfo info;
    while (in.Remaining() != 0) {
        try {
            (void)records.ReadRecord(records.ReadTag(info));
        } catch (const CaptureFileError& error) {
            // validLength_ still ends at the last whole record, while the reader may have stopped
            // inside the torn one. With records ending at 140 and 180 in a file of 195 bytes, 15
            // are dropped.
            droppedBytes_ = bytes.size() - validLength_;
            droppedReason_ = error.Describe();
            break;
        }
        validLength_ = in.Offset();
        ++completeRecords_;
    }
    marks_ = MarksKeptBeside(partial, completeRecords_);
}

CaptureMarks CaptureRecovery::MarksKeptBeside(const std::filesystem::path& partial,
                                              std::uint64_t records) {
    std::ifstream file(CaptureRecorder::MarksBeside(partial), std::ios::binary);
    if (!file) {
        return {};  // the recording kept no marks
    }
    const std::vector<std::uint8_t> block((std::istreambuf_iterator<char>(file)),
                                          std::istreambuf_iterator<char>());
    // Marks of records the crash cut off are not the recovered capture's.
    CaptureMarks kept;
    try {
        ByteReader in(block);
        CaptureMarks read;
        // The size comes first: IsMagic gets a bare pointer and cannot tell that the block is too
        // short.
        if (block.size() < marksBlock::kMagicSize || !marksBlock::IsMagic(block.data())) {
            return {};
        }
        in.Skip(marksBlock::kMagicSize);
        if (marksBlock::ReadAfterMagic(in, std::numeric_limits<std::uint32_t>::max(), 0, read)) {
            return {};  // damaged: the records are recovered without them
        }
        for (const auto& [number, text] : read) {
            // Marks count records from 0, so with 5 complete records those of 0 to 4 stay.
            if (number < records) {
                kept.Set(number, text);
            }
        }
    } catch (const std::exception&) {
        return {};
    }
    return kept;
}

void CaptureRecovery::WriteTo(const std::filesystem::path& path) const {
    SaveTarget target(path);
    WriteInto(target.fd());
    target.Commit();
}

std::filesystem::path CaptureRecovery::WriteToNew(const std::filesystem::path& preferred) const {
    SaveTarget target(SaveTarget::NewFile{preferred.parent_path()});
    WriteInto(target.fd());
    std::filesystem::path name = preferred;
    for (int n = 2; n <= 1000; ++n) {
        // The content is written once; only the name is retried. Each is rebuilt from `preferred`,
        // so "a.x" leads to "a-2.x", then "a-3.x".
        if (target.CommitNew(name)) {
            return name;
        }
        name = preferred.parent_path() / preferred.stem();
        name += "-";
        name += std::to_string(n);
        name += preferred.extension();
    }
    throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0,
                           "no free name for " + preferred.string());
}

void CaptureRecovery::WriteInto(int fd) const {
    const std::uint8_t* bytes = file_.Bytes().data();
    fileSaving::WriteAll(fd, bytes, header_.countOffset);
    std::vector<std::uint8_t> count;
    VectorWriter out(count);
    if (completeRecords_ == 0) {
        out.U16(0);
    } else if (completeRecords_ < captureFile::kCountEscape32) {
        // Even a small count takes this form: 3 records give the 16-bit escape, then 3 in 32 bits.
        out.U16(captureFile::kCountEscape16);
        out.U32(static_cast<std::uint32_t>(completeRecords_));
    } else {
        out.U16(captureFile::kCountEscape16);
        out.U32(captureFile::kCountEscape32);
        out.U64(completeRecords_);
    }
    fileSaving::WriteAll(fd, count.data(), count.size());
    if (completeRecords_ != 0) {
        // Copied from recordsOffset, since the new count may differ in length from the one it
        // replaces.
        fileSaving::WriteAll(fd, bytes + header_.recordsOffset,
                             validLength_ - header_.recordsOffset);
        std::vector<std::uint8_t> marks;
        VectorWriter block(marks);
        marksBlock::Write(block, marks_, 0, completeRecords_);
        if (!marks.empty()) {
            fileSaving::WriteAll(fd, marks.data(), marks.size());
        }
    }
}

}  // namespace korvane
