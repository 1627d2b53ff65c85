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

std::vector<std::unique_ptr<CKovBloc>> RowCutter::Cut(std::unique_ptr<CKovBloc> record,
                                                      bool splitLines, std::int32_t blocLength,
                                                      std::uint32_t lineFree,
                                                      const StoredTail& tail) {
    std::vector<std::unique_ptr<CKovBloc>> rows;
    if (!record->HasBytes()) {
        rows.push_back(std::move(record));
        return rows;
    }
    const std::uint8_t* bytes = record->data.get();  // until the first row takes its own copy
    const std::uint32_t length = record->length;
    std::vector<std::uint32_t> cuts;  // where each row after the first begins
    std::uint32_t at = 0;
    if (splitLines) {
        // The first line end lies after the bytes known to hold none; from there on each search
        // starts where the last cut was made.
        const std::uint32_t skip = std::min(lineFree, length);
        if (const std::uint32_t first = LineCut(bytes + skip, length - skip); first != 0) {
            at = skip + first;
            cuts.push_back(at);
            while (const std::uint32_t cut = LineCut(bytes + at, length - at)) {
                at += cut;
                cuts.push_back(at);
            }
        }
    }
    if (blocLength != 0) {
        const auto bloc = static_cast<std::uint32_t>(blocLength);
        while (length - at > bloc) {
            at += bloc;
            cuts.push_back(at);
        }
    }
    if (cuts.empty()) {
        rows.push_back(std::move(record));
        return rows;
    }
    rows.reserve(cuts.size() + 1);
    cuts.push_back(length);
    // The first row is the record itself with the bytes up to the first cut; every later row is
    // what SplitAt makes: the pieces carry "SBB", the time of the last record joined in, the port
    // and the masks.
    const std::unique_ptr<std::uint8_t[]> source = std::move(record->data);
    const std::uint8_t* stored = record->storedBytes;
    record->SetData(source.get(), cuts.front());
    record->storedBytes = stored;
    rows.push_back(std::move(record));
    const CKovBloc& first = *rows.front();
    for (std::size_t i = 0; i + 1 < cuts.size(); ++i) {
        auto piece = std::make_unique<CKovBloc>(first.endTicks);
        piece->port = first.port;
        piece->errorMask = first.errorMask;
        piece->eventMask = first.eventMask;
        piece->warning = CKovBloc::kSplitWarning;
        piece->SetData(source.get() + cuts[i], cuts[i + 1] - cuts[i]);
        if (tail.bytes != nullptr && cuts[i] >= tail.at) {
            piece->storedNumber = tail.number;
            piece->storedBytes = tail.bytes + (cuts[i] - tail.at);
        } else {
            piece->storedNumber = first.storedNumber;
            piece->storedBytes = stored != nullptr ? stored + cuts[i] : nullptr;
        }
        rows.push_back(std::move(piece));
    }
    return rows;
}

}  // namespace korvane
