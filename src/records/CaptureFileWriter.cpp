/*
 * Encodes a snapshot of a capture into a sink: header, count, records, then the start time when
 * the snapshot has one. The count goes out before the records, so it comes from the snapshot's
 * size and not from counting.
 */
#include "CaptureFileWriter.h"

#include "ByteWriter.h"
#include "CKorvaneDoc.h"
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
    ByteWriter out(sink);
    recordEncoding::WriteHeader(out, lines, records.counterFrequency);
    recordEncoding::WriteCount(out, records.size());
    CKovBloc record(0);
    // The range excludes `end`: first 10 and end 13 write records 10, 11 and 12.
    for (std::uint64_t number = records.first; number != records.end; ++number) {
        records.store->CopyInto(number, record);
        // Only the first record is flagged, as the tag differs for it.
        recordEncoding::WriteRecordTag(out, number == records.first);
        recordEncoding::WriteRecordBody(out, record);
    }
    if (records.wallClock) {
        wallClockTrailer::Write(out, *records.wallClock);
    }
    out.Flush();
    return records.size();
}

}  // namespace korvane
