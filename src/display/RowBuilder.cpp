#include "RowBuilder.h"

#include "CommBits.h"
#include "RowCutter.h"

namespace korvane {

bool RowBuilder::AddRecord(std::unique_ptr<CKovBloc> record) {
    if (sink_.LastRow() == nullptr) {
        AppendRow(std::move(record));  // the first row is never cut
        return false;
    }
    bool joined = false;
    const bool lastRowHinted = sink_.LastRow() == lineFreeRow_;
    StoredTail tail{0, record->storedNumber, record->storedBytes};
    if (rules_.mergeData && sink_.LastRow()->CanAppend(*record)) {
        std::unique_ptr<CKovBloc> last = sink_.TakeLastRow();
        tail.at = last->data ? last->length : 0;
        last->Append(*record);
        record = std::move(last);
        joined = true;
    }
    const std::uint32_t lineFree = joined && lastRowHinted ? lineFree_ : 0;
    // Each row goes on as soon as it is cut: one record cut into millions of rows never holds
    // them all as records.
    const CKovBloc* lastRow = nullptr;
    RowCutter::Cut(std::move(record), rules_.splitLines, rules_.cutLength, lineFree, tail,
                   [&](std::unique_ptr<CKovBloc> row) {
                       lastRow = row.get();
                       AppendRow(std::move(row));
                   });
    // A long line joined record by record is searched for line ends once, not at every join.
    if (sink_.LastRow() == lastRow && lastRow != nullptr) {
        lineFreeRow_ = lastRow;
        lineFree_ = RowCutter::LineFreeStart(*lastRow);
    }
    return joined;
}

void RowBuilder::AppendRow(std::unique_ptr<CKovBloc> piece) {
    lineFreeRow_ = nullptr;
    if (!rules_.expert && (piece->eventMask & event::kRxChar) == 0) {
        return;
    }
    if (rules_.clearOnError && (piece->eventMask & event::kErr) != 0) {
        sink_.ClearRows();
        return;
    }
    sink_.PutRow(std::move(piece));
}

bool RowBuilder::ClearsRows(const CKovBloc& record, const RowRules& rules) {
    // Such a record joins no row (its mask is no plain character event); every piece cut from
    // it has its mask, and the first one clears.
    return rules.clearOnError && (rules.expert || (record.eventMask & event::kRxChar) != 0) &&
           (record.eventMask & event::kErr) != 0;
}

}  // namespace korvane
