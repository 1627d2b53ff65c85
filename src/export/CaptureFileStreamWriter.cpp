/*
 * Encodes the header, then each record, into one reused buffer and hands it to the sink whole. The
 * constructor has to write first, and bytes already sent are never revisited.
 */
#include "CaptureFileStreamWriter.h"

#include "ByteSink.h"
#include "CaptureFileFormat.h"
#include "RecordEncoding.h"
#include "VectorWriter.h"

namespace korvane {

CaptureFileStreamWriter::CaptureFileStreamWriter(ByteSink& sink, const LineSettingsAccess& lines,
                                                 std::int64_t counterFrequency)
    : sink_(sink) {
    VectorWriter out(bytes_);
    recordEncoding::WriteHeader(out, lines, counterFrequency);
    out.U16(captureFile::kCountEscape16);
    out.U32(0);  // the mark of a recording in progress
    sink_.Write(bytes_.data(), bytes_.size());
}

void CaptureFileStreamWriter::Add(const CKovBloc& record) {
    // Drops the header or the previous record, which the sink has already been given.
    bytes_.clear();
    VectorWriter out(bytes_);
    recordEncoding::WriteRecordTag(out, first_);
    recordEncoding::WriteRecordBody(out, record);
    // Only the first record's tag is encoded with the flag set.
    first_ = false;
    sink_.Write(bytes_.data(), bytes_.size());
}

}  // namespace korvane
