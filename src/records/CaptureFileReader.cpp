#include "CaptureFileReader.h"

#include <new>
#include <stdexcept>
#include <string>

#include "ByteReader.h"
#include "CKorvaneDoc.h"
#include "CaptureFileError.h"
#include "CaptureFileHeader.h"
#include "LineSettingsAccess.h"
#include "MarksBlock.h"
#include "ReadProgress.h"
#include "RecordStreamReader.h"
#include "TickCounter.h"
#include "WallClockTrailer.h"

namespace korvane {

namespace {

using Cause = CaptureFileError::Cause;

constexpr std::uint64_t kReportEvery = 4096;

// Turns the two ways growing the store can fail into CaptureFileError, so that a caller has one
// exception type to handle and learns how far into the file the reading was.
void Append(CKorvaneDoc& doc, const CKovBloc& record, std::uint64_t offset) {
    try {
        (void)doc.allRecords.Append(record);
    } catch (const std::bad_alloc&) {
        throw CaptureFileError(Cause::OutOfMemory, offset);
    } catch (const std::length_error&) {
        throw CaptureFileError(Cause::OutOfMemory, offset);
    }
}

// What follows the last record: the marks, when the file keeps any, then the wall-clock start.
// Bytes of any other kind there are neither, as in files of before.
void ReadTrailers(ByteReader& in, CaptureFileInfo& info, std::uint64_t first, CKorvaneDoc& doc) {
    if (in.Remaining() >= marksBlock::kMagicSize && in.Remaining() != wallClockTrailer::kSize) {
        const std::uint64_t start = in.Offset();
        if (!marksBlock::IsMagic(in.Bytes(marksBlock::kMagicSize))) {
            return;
        }
        if (auto problem = marksBlock::ReadAfterMagic(in, info.recordCount, first, doc.marks)) {
            info.marksProblem = "the marks after the last record (byte " + std::to_string(start) +
                                ") are damaged, " + *problem + "; the capture opens without them";
            // The start time is still the file's last bytes when it keeps one (looked for only
            // where that skips a little: a stream holds what it skips).
            constexpr std::uint64_t kSkipAtMost = 1 << 20;
            if (in.Remaining() < wallClockTrailer::kSize ||
                in.Remaining() - wallClockTrailer::kSize > kSkipAtMost) {
                return;
            }
            in.Skip(in.Remaining() - wallClockTrailer::kSize);
        }
    }
    doc.wallClock = wallClockTrailer::Read(in);
}

}  // namespace

CaptureFileInfo CaptureFileReader::Read(std::span<const std::uint8_t> image, CKorvaneDoc& doc,
                                        LineSettingsAccess& lines, Interrupted interrupted) {
    ByteReader in(image);
    return Read(in, doc, lines, interrupted);
}

CaptureFileInfo CaptureFileReader::Read(ByteReader& in, CKorvaneDoc& doc, LineSettingsAccess& lines,
                                        Interrupted interrupted, ReadProgress* progress) {
    const std::lock_guard lock(doc.documentLock);
    CaptureFileInfo info;
    const CaptureFileHeader header = CaptureFileHeader::Read(in);
    info.fileVersion = header.fileVersion;
    if (header.lineSettings) {
        for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
            lines.SetLineSettings(channel,
                                  (*header.lineSettings)[static_cast<std::size_t>(channel)]);
        }
    }
    doc.counterFrequency = header.counterFrequency.value_or(CurrentTickCounter().Frequency());

    RecordStreamReader records(in);
    CKovBloc record(0);  // each record is read into this one, then copied into the capture
    // Every few thousand records: how far the reading has come, and whether to go on.
    auto report = [&](std::uint64_t done) {
        if (progress != nullptr && done % kReportEvery == 0) {
            progress->bytesRead.store(in.Offset(), std::memory_order_relaxed);
            if (progress->cancel.load(std::memory_order_relaxed)) {
                throw CaptureFileError(Cause::Cancelled, in.Offset());
            }
        }
    };
    if (header.interrupted) {
        if (interrupted == Interrupted::Refuse) {
            throw CaptureFileError(Cause::Interrupted, header.countOffset);
        }
        // Every complete record up to the end, or up to the first that is torn or damaged.
        info.interrupted = true;
        while (in.Remaining() != 0) {
            const std::uint64_t entryOffset = in.Offset();
            try {
                records.ReadRecordInto(records.ReadTag(info), record);
            } catch (const CaptureFileError& error) {
                if (error.cause() == Cause::OutOfMemory) {
                    throw;
                }
                info.droppedBytes = in.Size() - entryOffset;
                info.droppedReason = error.Describe();
                break;
            }
            Append(doc, record, entryOffset);
            ++info.recordCount;
            report(info.recordCount);
        }
        return info;
    }
    info.recordCount = header.recordCount;
    const std::uint64_t first = doc.allRecords.Store().End();
    for (std::uint64_t i = 0; i < info.recordCount; ++i) {
        const std::uint16_t schema = records.ReadTag(info);
        records.ReadRecordInto(schema, record);
        Append(doc, record, in.Offset());
        report(i + 1);
    }
    ReadTrailers(in, info, first, doc);
    return info;
}

}  // namespace korvane
