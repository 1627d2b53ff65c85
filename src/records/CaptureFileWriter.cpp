#include "CaptureFileWriter.h"

#include <mutex>

#include "ByteWriter.h"
#include "CKorvaneDoc.h"
#include "RecordEncoding.h"

namespace korvane {

std::uint64_t CaptureFileWriter::Write(const CKorvaneDoc& doc, const LineSettingsAccess& lines,
                                       ByteSink& sink) {
    const std::lock_guard lock(doc.documentLock);
    ByteWriter out(sink);
    recordEncoding::WriteHeader(out, lines, doc.counterFrequency);
    recordEncoding::WriteCount(out, doc.allRecords.size());
    bool first = true;
    for (const auto& record : doc.allRecords) {
        recordEncoding::WriteRecordTag(out, first);
        recordEncoding::WriteRecordBody(out, *record);
        first = false;
    }
    out.Flush();
    return doc.allRecords.size();
}

}  // namespace korvane
