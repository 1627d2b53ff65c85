#include "CaptureFileWriter.h"

#include <mutex>

#include "ByteWriter.h"
#include "CKorvaneDoc.h"
#include "RecordEncoding.h"
#include "WallClockTrailer.h"

namespace korvane {

std::uint64_t CaptureFileWriter::Write(const CKorvaneDoc& doc, const LineSettingsAccess& lines,
                                       ByteSink& sink) {
    const std::lock_guard lock(doc.documentLock);
    ByteWriter out(sink);
    recordEncoding::WriteHeader(out, lines, doc.counterFrequency);
    recordEncoding::WriteCount(out, doc.allRecords.size());
    const RecordStore& store = doc.allRecords.Store();
    CKovBloc record(0);
    for (std::uint64_t number = store.First(); number != store.End(); ++number) {
        store.CopyInto(number, record);
        recordEncoding::WriteRecordTag(out, number == store.First());
        recordEncoding::WriteRecordBody(out, record);
    }
    if (doc.wallClock) {
        wallClockTrailer::Write(out, *doc.wallClock);
    }
    out.Flush();
    return doc.allRecords.size();
}

}  // namespace korvane
