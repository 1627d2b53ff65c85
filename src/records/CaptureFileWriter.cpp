#include "CaptureFileWriter.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "ByteWriter.h"
#include "CKorvaneDoc.h"
#include "CaptureFileError.h"
#include "MarksBlock.h"
#include "RecordEncoding.h"
#include "RecordStore.h"
#include "WallClockTrailer.h"

namespace korvane {

std::uint64_t CaptureFileWriter::Write(const CKorvaneDoc& doc, const LineSettingsAccess& lines,
                                       ByteSink& sink) {
    return Write(doc.Snapshot(), lines, sink);
}

std::uint64_t CaptureFileWriter::Write(const RecordSnapshot& records,
                                       const LineSettingsAccess& lines, ByteSink& sink) {
    return Write(Encoded{}, records, lines, sink);
}

std::uint64_t CaptureFileWriter::Write(const Encoded& encoded, const RecordSnapshot& records,
                                       const LineSettingsAccess& lines, ByteSink& sink) {
    ByteWriter out(sink);
    recordEncoding::WriteHeader(out, lines, records.counterFrequency);
    recordEncoding::WriteCount(out, encoded.records + records.size());
    if (encoded.records != 0) {
        std::vector<std::uint8_t> block(std::size_t{256} * 1024);
        for (std::uint64_t at = encoded.begin; at < encoded.end;) {
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(block.size(), encoded.end - at));
            const ssize_t got = ::pread(encoded.fd, block.data(), want, static_cast<off_t>(at));
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got <= 0) {
                throw CaptureFileError(CaptureFileError::Cause::OpenFailed, at,
                                       got < 0 ? std::strerror(errno) : "the file is shorter");
            }
            out.Bytes(block.data(), static_cast<std::size_t>(got));
            at += static_cast<std::uint64_t>(got);
        }
    }
    CKovBloc record(0);
    for (std::uint64_t number = records.first; number != records.end; ++number) {
        records.store->CopyInto(number, record);
        recordEncoding::WriteRecordTag(out, encoded.records == 0 && number == records.first);
        recordEncoding::WriteRecordBody(out, record);
    }
    // The encoded records are those numbered just before the snapshot's.
    if (records.first >= encoded.records) {
        marksBlock::Write(out, records.marks, records.first - encoded.records,
                          encoded.records + records.size());
    }
    if (records.wallClock) {
        wallClockTrailer::Write(out, *records.wallClock);
    }
    out.Flush();
    return encoded.records + records.size();
}

}  // namespace korvane
