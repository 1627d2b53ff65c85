// Feeds arbitrary bytes to the capture file reader: it must fail cleanly or load a capture whose
// rows can all be rendered and written again, never crash, hang or allocate without bound. Bytes
// that carry the mark of an interrupted recording are also read as recovery reads them.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "ByteSink.h"
#include "CKorvaneDoc.h"
#include "CaptureFileError.h"
#include "CaptureFileReader.h"
#include "CaptureFileWriter.h"
#include "RowCells.h"
#include "StoredLineSettings.h"

namespace {

class CountingSink final : public korvane::ByteSink {
  public:
    void Write(const std::uint8_t*, std::size_t count) override { written += count; }
    std::size_t written = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::mutex applicationLock;
    korvane::CKorvaneDoc doc(applicationLock);
    korvane::StoredLineSettings lines;
    using Interrupted = korvane::CaptureFileReader::Interrupted;
    try {
        korvane::CaptureFileReader::Read(std::span(data, size), doc, lines);
    } catch (const korvane::CaptureFileError& error) {
        if (error.cause() != korvane::CaptureFileError::Cause::Interrupted) {
            return 0;
        }
        doc.DeleteContents();
        try {
            korvane::CaptureFileReader::Read(std::span(data, size), doc, lines,
                                             Interrupted::Recover);
        } catch (const korvane::CaptureFileError&) {
            return 0;
        }
    }
    std::size_t textSize = 0;
    for (const auto& record : doc.allRecords) {
        textSize += korvane::rowCells::RowText(*record, doc).size();
    }
    CountingSink sink;
    korvane::CaptureFileWriter::Write(doc, lines, sink);
    return textSize == static_cast<std::size_t>(-1) ? 1 : 0;
}
