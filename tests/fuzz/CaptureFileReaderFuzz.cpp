// Feeds arbitrary bytes to the capture file reader: it must fail cleanly or load a capture whose
// rows can all be rendered and written again, never crash, hang or allocate without bound. Bytes
// that carry the mark of an interrupted recording are also read as recovery reads them. Every
// capture read is replayed through the display in each mode, with bloc lengths taken from the
// input, so that row building is exercised with hostile and huge records.
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>

#include "ByteSink.h"
#include "CKorvaneDoc.h"
#include "CaptureFileError.h"
#include "CaptureFileReader.h"
#include "CaptureFileWriter.h"
#include "CKorvaneView.h"
#include "HeadlessListControl.h"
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

    // Bloc lengths from the input's last bytes: 1 (the worst case) to 256, sometimes 0 (never cut).
    const std::int32_t bloc = size == 0 ? 16 : static_cast<std::int32_t>(data[size - 1]);
    for (const char* mode : {"expert", "ascii", "binary"}) {
        korvane::HeadlessListControl list;
        korvane::CKorvaneView view(doc, list);
        view.SetAsciiBlocLength(bloc);
        view.SetBinaryBlocLength(bloc);
        (void)view.SetModeByName(mode);
        view.FinishReplay();
        for (std::size_t row = 0; row < view.RowCount() && row < 64; ++row) {
            textSize += korvane::rowCells::RowText(view.RowAt(row), doc).size();
        }
    }
    return textSize == static_cast<std::size_t>(-1) ? 1 : 0;
}
