#include "RowCutter.h"

#include <algorithm>
#include <utility>

namespace korvane {

namespace {

[[nodiscard]] bool IsLineEnd(std::uint8_t byte) {
    return byte == 0x0D || byte == 0x0A;
}

}  // namespace

std::uint32_t RowCutter::LineCut(const std::uint8_t* bytes, std::uint32_t count) {
    for (std::uint32_t i = 0; i < count; ++i) {
        if (!IsLineEnd(bytes[i])) {
            continue;
        }
        const std::uint32_t cut = i + 1 < count && IsLineEnd(bytes[i + 1]) ? i + 2 : i + 1;
        return cut < count ? cut : 0;
    }
    return 0;
}

std::uint32_t RowCutter::LineFreeStart(const CKovBloc& lastRow) {
    // The last row has no cut after a line end: a line end in it closes it (alone or with a
    // second one), so none lies before its last two bytes.
    return lastRow.length > 2 ? lastRow.length - 2 : 0;
}

void RowCutter::Cut(std::unique_ptr<CKovBloc> record, bool splitLines, std::int32_t blocLength,
                    std::uint32_t lineFree, const StoredTail& tail, const RowTaker& take) {
    if (!record->HasBytes()) {
        take(std::move(record));
        return;
    }
    const std::uint8_t* bytes = record->data.get();  // kept alive below once the first row is cut
    const std::uint32_t length = record->length;
    const auto bloc = static_cast<std::uint32_t>(blocLength);
    bool lines = splitLines;
    // Where the row that begins at `at` ends: after the next line end while there is one (the
    // first search starts after the bytes known to hold none), then at the bloc length.
    auto rowEnd = [&](std::uint32_t at) {
        if (lines) {
            const std::uint32_t from = at == 0 ? std::min(lineFree, length) : at;
            if (const std::uint32_t cut = LineCut(bytes + from, length - from); cut != 0) {
                return from + cut;
            }
            lines = false;
        }
        return blocLength != 0 && length - at > bloc ? at + bloc : length;
    };
    std::uint32_t end = rowEnd(0);
    if (end == length) {
        take(std::move(record));
        return;
    }
    // The first row is the record itself with the bytes up to the first cut; every later row is
    // what SplitAt makes: the pieces carry "SBB", the time of the last record joined in, the port
    // and the masks.
    const std::unique_ptr<std::uint8_t[]> source = std::move(record->data);
    const std::uint8_t* stored = record->storedBytes;
    record->SetData(source.get(), end);
    record->storedBytes = stored;
    const std::int64_t ticks = record->endTicks;
    const std::int32_t port = record->port;
    const std::uint32_t errorMask = record->errorMask;
    const std::uint32_t eventMask = record->eventMask;
    const std::uint64_t number = record->storedNumber;
    take(std::move(record));
    for (std::uint32_t at = end; at < length; at = end) {
        end = rowEnd(at);
        auto piece = std::make_unique<CKovBloc>(ticks);
        piece->port = port;
        piece->errorMask = errorMask;
        piece->eventMask = eventMask;
        piece->warning = CKovBloc::kSplitWarning;
        piece->SetData(source.get() + at, end - at);
        if (tail.bytes != nullptr && at >= tail.at) {
            piece->storedNumber = tail.number;
            piece->storedBytes = tail.bytes + (at - tail.at);
        } else {
            piece->storedNumber = number;
            piece->storedBytes = stored != nullptr ? stored + at : nullptr;
        }
        take(std::move(piece));
    }
}

}  // namespace korvane
