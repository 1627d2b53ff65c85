#include "CKorvaneView.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "CKorvaneDoc.h"
#include "FirstAtOrAfter.h"
#include "ListControl.h"
#include "RedrawBatch.h"
#include "RowCells.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;

// True while a loop that has done `done` items of its `count` may go on: always below the count,
// and beyond it while the call has used less than its budget (the clock is read every few items:
// an item takes well under a microsecond).
bool MayContinue(int done, int count, Clock::time_point start, std::chrono::microseconds budget) {
    constexpr int kClockEvery = 16;
    return done < count || (done - count) % kClockEvery != 0 || Clock::now() - start < budget;
}

class WaitCursor {
  public:
    explicit WaitCursor(ListControl& control) : control_(control) { control_.ShowWaitCursor(true); }
    ~WaitCursor() { control_.ShowWaitCursor(false); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

  private:
    ListControl& control_;
};

}  // namespace

CKorvaneView::CKorvaneView(CKorvaneDoc& doc, ListControl& control) : doc_(&doc), control_(control) {
    builder_.SetRules(RulesOf(displayMode_, asciiBlocLength_, binaryBlocLength_));
    rowsGeneration_ = doc_->ContentsGeneration();
    const std::lock_guard lock(doc_->documentLock);
    rows_.SetStore(doc_->allRecords.Shared());
}

bool CKorvaneView::RowsFollowCapture() const {
    if (doc_->ContentsGeneration() != rowsGeneration_) {
        return false;
    }
    const std::lock_guard lock(doc_->documentLock);
    return &doc_->allRecords.Store() == rows_.Store().get();
}

RowRules CKorvaneView::RulesOf(DisplayMode mode, std::int32_t asciiBlocLength,
                               std::int32_t binaryBlocLength) {
    RowRules rules;
    rules.expert = mode == kExpert;
    rules.mergeData = mode != kExpert;
    rules.splitLines = mode == kAscii;
    rules.clearOnError = mode != kExpert;
    rules.cutLength = mode == kAscii ? asciiBlocLength : mode == kBinary ? binaryBlocLength : 0;
    return rules;
}

void CKorvaneView::SetDisplayMode(DisplayMode mode) {
    KeepPlace();
    displayMode_ = mode;
    builder_.SetRules(RulesOf(mode, asciiBlocLength_, binaryBlocLength_));
    RebuildInPlace();
}

bool CKorvaneView::SetModeByName(const std::string& name) {
    if (name == "expert") {
        OnExpertMode();
    } else if (name == "ascii") {
        OnAsciiMode();
    } else if (name == "binary") {
        OnBinaryMode();
    } else {
        return false;
    }
    return true;
}

void CKorvaneView::FinishReplay() {
    const std::chrono::microseconds budget = budget_;
    budget_ = std::chrono::hours(24);
    while (IsReplaying()) {
        OnTimer(kReplayTimer);
    }
    budget_ = budget;
}

const CKovBloc* CKorvaneView::LastRow() const {
    return rows_.Last();
}

std::unique_ptr<CKovBloc> CKorvaneView::TakeLastRow() {
    cachedRow_.reset();
    const bool lastWasShown = !filter_.IsActive() || lastShown_;
    std::unique_ptr<CKovBloc> last = rows_.TakeLast();
    if (lastWasShown) {
        overview_.RemoveLast(KindsOf(*last));
    }
    if (filterRun_) {
        filterRun_->TakeBackLast();
        // The row before is the last one again: its place among the shown rows is open again.
        lastShown_ = !shown_.empty() && !rows_.empty() && shown_.back() == rows_.size() - 1;
        if (lastShown_) {
            shown_.pop_back();
        }
    }
    control_.SetItemCount(RowCount(), ListControl::kNoInvalidateAll);
    return last;
}

void CKorvaneView::PutRow(std::unique_ptr<CKovBloc> row) {
    cachedRow_.reset();
    if (filter_.IsActive()) {
        if (lastShown_ && !rows_.empty()) {
            shown_.push_back(rows_.size() - 1);
        }
        lastShown_ = filterRun_->Put(rows_.size(), *row, revealed_);
        for (const std::size_t index : revealed_) {
            Reveal(index);
        }
    }
    if (!filter_.IsActive() || lastShown_) {
        AppendToOverview(*row);
    }
    rows_.Put(std::move(row));
    control_.SetItemCount(RowCount(), ListControl::kNoInvalidateAll | ListControl::kNoScroll);
}

void CKorvaneView::AppendToOverview(const CKovBloc& row) {
    overview_.Append(KindsOf(row), overview_.StartsBin() ? FirstRecordOf(row) : 0);
}

RowOverview::Kinds CKorvaneView::KindsOf(const CKovBloc& row) {
    return row.errorMask != 0 ? RowOverview::Bit(RowOverview::kLineError) : 0;
}

std::uint64_t CKorvaneView::StoreEnd() const {
    const std::lock_guard lock(doc_->documentLock);
    return rows_.Store()->End();
}

std::uint64_t CKorvaneView::FirstRecordOf(const CKovBloc& row) const {
    const RecordStore& store = *rows_.Store();
    std::uint64_t low = store.First();
    if (row.storedNumber != CKovBloc::kNotStored) {
        low = std::max(low, row.storedNumber);
    }
    // The records are in the order of their times: the first from `low` on not before the row.
    std::uint64_t high = std::max(low, StoreEnd());
    while (low < high) {
        const std::uint64_t middle = low + (high - low) / 2;
        if (store.StartTicks(middle) < row.startTicks) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::optional<std::size_t> CKorvaneView::ShownRowOf(std::size_t index) const {
    if (!filter_.IsActive()) {
        return index;
    }
    const std::size_t at = shown_.LowerBound(index);
    if (at < shown_.size() && shown_[at] == index) {
        return at;
    }
    if (lastShown_ && index + 1 == rows_.size()) {
        return shown_.size();
    }
    return std::nullopt;
}

CKorvaneView::RecordSpan CKorvaneView::RecordsOfRow(std::size_t row) const {
    if (row >= RowCount()) {
        return {};
    }
    const std::size_t index = RowIndex(row);
    RecordSpan span;
    span.begin = FirstRecordOf(rows_.At(index));
    span.end = index + 1 < rows_.size() ? FirstRecordOf(rows_.At(index + 1)) : StoreEnd();
    span.end = std::max(span.end, span.begin + 1);
    return span;
}

std::optional<std::size_t> CKorvaneView::RowOfRecord(std::uint64_t number) const {
    // The last of all rows whose first record is not after `number`.
    std::size_t low = 0;
    std::size_t high = rows_.size();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        if (FirstRecordOf(rows_.At(middle)) <= number) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    if (low == 0) {
        return std::nullopt;
    }
    const std::size_t index = low - 1;
    if (index + 1 == rows_.size() && number >= StoreEnd()) {
        return std::nullopt;  // not captured yet
    }
    // The pieces of a record cut into several rows all hold it: the first of them.
    const std::uint64_t first = FirstRecordOf(rows_.At(index));
    std::size_t piece = 0;
    high = index;
    while (piece < high) {
        const std::size_t middle = piece + (high - piece) / 2;
        if (FirstRecordOf(rows_.At(middle)) < first) {
            piece = middle + 1;
        } else {
            high = middle;
        }
    }
    for (; piece <= index; ++piece) {
        if (const auto row = ShownRowOf(piece)) {
            return row;
        }
    }
    return std::nullopt;
}

bool CKorvaneView::IsRowMarked(std::size_t row) const {
    {
        const std::lock_guard lock(doc_->documentLock);
        if (doc_->marks.empty()) {
            return false;
        }
    }
    const RecordSpan span = RecordsOfRow(row);
    const std::lock_guard lock(doc_->documentLock);
    return doc_->marks.AnyIn(span.begin, span.end);
}

bool CKorvaneView::ToggleMark(std::size_t row) {
    if (row >= RowCount()) {
        return false;
    }
    const RecordSpan span = RecordsOfRow(row);
    if (doc_->UnmarkIn(span.begin, span.end) != 0) {
        return false;
    }
    doc_->Mark(span.begin);
    return true;
}

std::optional<std::size_t> CKorvaneView::NextMarkedRow(std::optional<std::size_t> from) const {
    std::uint64_t start = from ? RecordsOfRow(*from).end : 0;
    for (;;) {
        std::optional<std::uint64_t> mark;
        {
            const std::lock_guard lock(doc_->documentLock);
            mark = doc_->marks.FirstAtOrAfter(start);
        }
        if (!mark) {
            return std::nullopt;
        }
        if (const auto row = RowOfRecord(*mark); row && (!from || *row > *from)) {
            return row;
        }
        start = *mark + 1;
    }
}

std::optional<std::size_t> CKorvaneView::PreviousMarkedRow(std::optional<std::size_t> from) const {
    std::uint64_t end = from ? RecordsOfRow(*from).begin : StoreEnd();
    for (;;) {
        std::optional<std::uint64_t> mark;
        {
            const std::lock_guard lock(doc_->documentLock);
            mark = doc_->marks.LastBefore(end);
        }
        if (!mark) {
            return std::nullopt;
        }
        if (const auto row = RowOfRecord(*mark); row && (!from || *row < *from)) {
            return row;
        }
        end = *mark;
    }
}

const RowOverview& CKorvaneView::Overview() const {
    const std::uint64_t generation = doc_->ContentsGeneration();
    const std::lock_guard lock(doc_->documentLock);
    if (placedMarks_ != doc_->marks.Version() || placedLayout_ != overview_.Layout() ||
        placedGeneration_ != generation) {
        overview_.PlaceMarks(doc_->marks);
        placedMarks_ = doc_->marks.Version();
        placedLayout_ = overview_.Layout();
        placedGeneration_ = generation;
    }
    return overview_;
}

std::size_t CKorvaneView::RowCount() const {
    if (!filter_.IsActive()) {
        return rows_.size();
    }
    return shown_.size() + (lastShown_ && !rows_.empty() ? 1 : 0);
}

std::size_t CKorvaneView::RowIndex(std::size_t row) const {
    if (!filter_.IsActive()) {
        return row;
    }
    if (row < shown_.size()) {
        return shown_[row];
    }
    if (row == shown_.size() && lastShown_ && !rows_.empty()) {
        return rows_.size() - 1;
    }
    return rows_.size();  // no such row: At() says so
}

void CKorvaneView::Reveal(std::size_t index) {
    const std::size_t position = shown_.LowerBound(index);
    if (position < shown_.size() && shown_[position] == index) {
        return;
    }
    shown_.insert(position, index);
    overview_.Insert(position, KindsOf(rows_.At(index)));
    cachedRow_.reset();
    // The rows shown from `position` on read differently now: the list repaints them (it shows
    // one row more at the end).
    control_.SetItemCount(position, ListControl::kNoInvalidateAll | ListControl::kNoScroll);
    control_.SetItemCount(RowCount(), ListControl::kNoInvalidateAll | ListControl::kNoScroll);
    ++rowsVersion_;  // the rows after it moved down: a search starts again
}

void CKorvaneView::SetFilter(const RowFilter& filter) {
    KeepPlace();
    filter_ = filter;
    RebuildInPlace();
}

void CKorvaneView::SetTimeFormat(rowCells::TimeFormat format) {
    timeFormat_ = format;
}

std::optional<std::int64_t> CKorvaneView::PreviousTicks(std::size_t row) const {
    if (row == 0 || row > RowCount()) {
        return std::nullopt;
    }
    return rows_.At(RowIndex(row - 1)).startTicks;
}

std::optional<std::size_t> CKorvaneView::FirstRowAtOrAfter(double seconds) const {
    if (doc_->counterFrequency <= 0) {
        return std::nullopt;
    }
    auto before = [&](std::size_t row) {
        std::int64_t ticks = 0;
        (void)doc_->GetElapsedTicks(RowAt(row), ticks);
        return static_cast<double>(ticks) / static_cast<double>(doc_->counterFrequency) < seconds;
    };
    return FirstAtOrAfter(RowCount(), before);
}

std::optional<std::size_t> CKorvaneView::FirstRowAtOrAfterTicks(double ticks) const {
    return FirstAtOrAfter(RowCount(), [&](std::size_t row) {
        return static_cast<double>(RowAt(row).startTicks) < ticks;
    });
}

std::string CKorvaneView::RowText(std::size_t row, rowCells::TextEncoding encoding) const {
    std::string text;
    rowCells::AppendRowText(
        text, CachedRow(row), *doc_, encoding, timeFormat_,
        timeFormat_ == rowCells::TimeFormat::kDelta ? PreviousTicks(row) : std::nullopt);
    return text;
}

void CKorvaneView::ClearDisplay(bool alsoPending) {
    builder_.Forget();
    cachedRow_.reset();
    control_.DeleteAllItems();
    control_.SetItemCount(0, ListControl::kNoInvalidateAll);
    shown_.clear();
    lastShown_ = false;
    overview_.Clear();
    filterRun_.reset();
    if (filter_.IsActive()) {
        filterRun_.emplace(filter_, displayMode_ != kExpert);
    }
    ++rowsVersion_;
    if (alsoPending) {
        DropPending();
    }
    std::shared_ptr<const RecordStore> store = rows_.Store();
    disposal_.Dispose(std::move(rows_));
    rows_ = DisplayRows();  // a moved-from object is valid but unspecified
    rows_.SetStore(std::move(store));
}

const CKovBloc& CKorvaneView::CachedRow(std::size_t row) const {
    const std::size_t index = RowIndex(row);
    if (index + 1 == rows_.size()) {
        return *rows_.Last();  // the row that changes as records arrive is a record already
    }
    if (!cachedRow_ || cachedIndex_ != index) {
        cachedRow_ = std::make_unique<CKovBloc>(rows_.At(index));
        cachedIndex_ = index;
    }
    return *cachedRow_;
}

std::string CKorvaneView::CellText(std::size_t row, int column) const {
    if (column == rowCells::kTime && timeFormat_ != rowCells::TimeFormat::kRelative) {
        std::string text;
        const std::optional<std::int64_t> previous =
            timeFormat_ == rowCells::TimeFormat::kDelta ? PreviousTicks(row) : std::nullopt;
        rowCells::AppendTimeText(text, CachedRow(row), *doc_, timeFormat_, previous);
        return text;
    }
    return rowCells::CellText(CachedRow(row), column, *doc_);
}

Rgb CKorvaneView::GetRowTextColour(std::size_t row) const {
    return CachedRow(row).port == 1 ? kPortOneColour : kOtherPortColour;
}

bool CKorvaneView::TakeTransient(std::uint64_t& number, bool& emptied) {
    const std::lock_guard lock(doc_->documentLock);
    if (doc_->transientRecords.empty()) {
        emptied = true;
        return false;
    }
    number = doc_->transientRecords.front();
    doc_->transientRecords.pop_front();
    emptied = doc_->transientRecords.empty();
    return true;
}

void CKorvaneView::AddStoredRecord(std::uint64_t number) {
    // The copy is made outside the lock: the record stays in the store, which the rows share.
    AddRecord(rows_.Store()->Copy(number));
}

void CKorvaneView::QueuePending(std::uint64_t number) {
    if (pending_.empty() || pending_.back().end() != number) {
        pending_.emplace_back();
    }
    pending_.back().push_back(number);
    ++pendingCount_;
}

std::uint64_t CKorvaneView::TakePending() {
    const std::uint64_t number = pending_.front().front();
    pending_.front().pop_front();
    if (pending_.front().empty()) {
        pending_.pop_front();
    }
    --pendingCount_;
    return number;
}

void CKorvaneView::DropPending() {
    pending_.clear();
    pendingCount_ = 0;
}

void CKorvaneView::OutOfMemory() {
    rows_.clear();  // first of all, so that what follows has memory again
    ClearDisplay(true);
    control_.KillTimer(kReplayTimer);
    replayTimerRunning_ = false;
    if (outOfMemory_) {
        outOfMemory_();
    }
}

void CKorvaneView::OnUpdate() {
    try {
        Update();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}

void CKorvaneView::Update() {
    const auto start = Clock::now();
    if (!RowsFollowCapture()) {
        // The capture was replaced or records left it: the rows are shown again from the
        // capture as it is now.
        RebuildDisplay();
        return;
    }
    bool empty = false;
    {
        const std::lock_guard lock(doc_->documentLock);
        empty = doc_->transientRecords.empty();
    }
    std::uint64_t number = 0;
    if (pendingCount_ == 0) {
        RedrawBatch batch(control_, follow_);
        bool emptied = empty;
        for (int done = 0; !emptied && MayContinue(done, kLiveBatch, start, budget_); ++done) {
            if (TakeTransient(number, emptied)) {
                AddStoredRecord(number);
            }
        }
        return;
    }
    // A replay runs: queue the records behind it, so that rows keep the order of capture.
    bool emptied = empty;
    for (int done = 0; !emptied && MayContinue(done, kQueuedBatch, start, budget_); ++done) {
        if (TakeTransient(number, emptied)) {
            QueuePending(number);
        }
    }
}

void CKorvaneView::OnTimer(int id) {
    if (id != kReplayTimer) {
        return;
    }
    try {
        ReplayTick();
    } catch (const std::bad_alloc&) {
        OutOfMemory();
    }
}

void CKorvaneView::ReplayTick() {
    if (pendingCount_ == 0) {
        control_.KillTimer(kReplayTimer);
        replayTimerRunning_ = false;
        return;
    }
    if (!RowsFollowCapture()) {
        // The records waiting are gone with the capture they belonged to; a rebuild follows.
        DropPending();
        return;
    }
    const auto start = Clock::now();
    {
        RedrawBatch batch(control_, follow_ && refreshTimerRunning_());
        for (int done = 0; pendingCount_ != 0 && MayContinue(done, kReplayBatch, start, budget_);
             ++done) {
            AddStoredRecord(TakePending());
        }
    }
    RestorePlace();
    // While copies wait, the next tick comes as soon as the window has handled its events, not a
    // whole period later: a long replay ends sooner and the window stays responsive.
    if (pendingCount_ != 0) {
        control_.StartTimer(kReplayTimer, 0);
    }
}

void CKorvaneView::RebuildDisplay() {
    place_.reset();
    Replay();
}

void CKorvaneView::KeepPlace() {
    place_ = CurrentPlace();
}

void CKorvaneView::RebuildInPlace() {
    Replay();
    RestorePlace();
}

std::size_t CKorvaneView::RowsStartingBefore(std::int64_t ticks, bool atToo) const {
    std::size_t low = 0;
    std::size_t high = RowCount();
    while (low < high) {
        const std::size_t middle = low + (high - low) / 2;
        const std::int64_t start = RowAt(middle).startTicks;
        if (start < ticks || (atToo && start == ticks)) {
            low = middle + 1;
        } else {
            high = middle;
        }
    }
    return low;
}

std::optional<CKorvaneView::Place> CKorvaneView::CurrentPlace() const {
    const std::optional<std::size_t> selected = control_.SelectedRow();
    if (place_ && !selected) {
        return place_;  // the rows have not reached the place of an earlier change yet
    }
    const std::size_t count = RowCount();
    if (count == 0) {
        return std::nullopt;
    }
    const std::size_t top = std::min(control_.TopIndex(), count - 1);
    const std::size_t perPage = control_.CountPerPage();
    Place place;
    std::size_t row = top;
    // A list that follows new rows follows them after the change too, whatever row is selected
    // (End selects the last row, which later rows leave behind).
    place.atEnd = follow_ && top + perPage >= count;
    if (selected && *selected < count) {
        row = *selected;
        place.selected = true;
        place.height = row >= top && row < top + perPage ? row - top : 0;
    } else if (place.atEnd) {
        return place;
    }
    place.ticks = RowAt(row).startTicks;
    place.piece = row - RowsStartingBefore(place.ticks, false);
    return place;
}

std::optional<std::size_t> CKorvaneView::RowOfPlace(const Place& place) const {
    // The rows starting at the place's time are all made once a later row is or the replay is
    // over; without one, the record was joined onto the row before (or is not shown): that row.
    const std::size_t end = RowsStartingBefore(place.ticks, true);
    if (end == RowCount() && pendingCount_ != 0) {
        return std::nullopt;
    }
    const std::size_t first = RowsStartingBefore(place.ticks, false);
    if (first < end) {
        return std::min(first + place.piece, end - 1);
    }
    return end > 0 ? end - 1 : 0;
}

void CKorvaneView::RestorePlace() {
    if (!place_) {
        return;
    }
    if (control_.SelectedRow()) {
        place_.reset();  // the user chose a row meanwhile
        return;
    }
    const bool over = pendingCount_ == 0;
    if (RowCount() == 0 || place_->atEnd) {
        if (over) {
            if (RowCount() != 0) {
                if (place_->selected) {
                    control_.SelectRow(*RowOfPlace(*place_));
                }
                control_.EnsureVisible(RowCount() - 1, false);
            }
            place_.reset();
        }
        return;
    }
    const std::optional<std::size_t> row = RowOfPlace(*place_);
    // A page of rows below it first, or the list could not scroll the row up to its height, and
    // the last row would still be in view for the next rows to follow.
    if (!row || (!over && RowCount() <= *row + control_.CountPerPage() + 1)) {
        return;
    }
    if (place_->selected) {
        control_.SelectRow(*row);
        control_.SetTopIndex(*row - std::min(*row, place_->height));
    } else {
        control_.SetTopIndex(*row);
    }
    place_.reset();
}

void CKorvaneView::Replay() {
    const WaitCursor wait(control_);
    ClearDisplay(true);
    // The records still waiting in the transient queue are replayed with all the others; they
    // leave the queue in the same step, so that no later update shows them a second time.
    // The records are copied as the replay reaches them, outside the lock: they are never
    // changed once in the store, which the rows share, and leave it only on this thread, which
    // then changes the contents generation.
    rowsGeneration_ = doc_->ContentsGeneration();
    std::shared_ptr<const RecordStore> store;
    {
        const std::lock_guard lock(doc_->documentLock);
        store = doc_->allRecords.Shared();
        if (store->First() != store->End()) {
            pending_.emplace_back();
            pending_.back().push_back(store->First());
            pending_.back().push_back(store->End() - 1);
            pendingCount_ = store->End() - store->First();
        }
        doc_->transientRecords.clear();
    }
    rows_.SetStore(std::move(store));
    if (pendingCount_ != 0) {
        control_.StartTimer(kReplayTimer, kTimerPeriodMs);
        replayTimerRunning_ = true;
    }
}

void CKorvaneView::ShowDocument(CKorvaneDoc& doc) {
    doc_ = &doc;
    RebuildDisplay();
}

void CKorvaneView::OnInitialUpdate() {
    OnUpdate();
    RebuildDisplay();
}

void CKorvaneView::SetAsciiBlocLength(std::int32_t length) {
    SetBlocLength(asciiBlocLength_, length, kAscii);
}

void CKorvaneView::SetBinaryBlocLength(std::int32_t length) {
    SetBlocLength(binaryBlocLength_, length, kBinary);
}

void CKorvaneView::SetBlocLength(std::int32_t& member, std::int32_t length, DisplayMode usedIn) {
    if (length == member) {
        return;
    }
    if (displayMode_ == usedIn) {
        KeepPlace();
    }
    member = length;
    builder_.SetRules(RulesOf(displayMode_, asciiBlocLength_, binaryBlocLength_));
    if (displayMode_ == usedIn) {
        RebuildInPlace();
    }
}

}  // namespace korvane
