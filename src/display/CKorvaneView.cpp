#include "CKorvaneView.h"

#include <mutex>
#include <vector>

#include "CKorvaneDoc.h"
#include "ListControl.h"
#include "RedrawBatch.h"
#include "RowCells.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;

// True while a loop that has done `done` items of its `count` may go on: always below the count,
// and beyond it while the call has used less than its budget.
bool MayContinue(int done, int count, Clock::time_point start, std::chrono::microseconds budget) {
    return done < count || Clock::now() - start < budget;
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

CKorvaneView::CKorvaneView(CKorvaneDoc& doc, ListControl& control) : doc_(doc), control_(control) {
    builder_.SetRules(RulesOf(displayMode_, asciiBlocLength_, binaryBlocLength_));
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
    displayMode_ = mode;
    builder_.SetRules(RulesOf(mode, asciiBlocLength_, binaryBlocLength_));
    RebuildDisplay();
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
    return displayList_.empty() ? nullptr : displayList_.back().get();
}

std::unique_ptr<CKovBloc> CKorvaneView::TakeLastRow() {
    std::unique_ptr<CKovBloc> last = std::move(displayList_.back());
    displayList_.pop_back();
    control_.SetItemCount(displayList_.size(), ListControl::kNoInvalidateAll);
    return last;
}

void CKorvaneView::PutRow(std::unique_ptr<CKovBloc> row) {
    displayList_.push_back(std::move(row));
    control_.SetItemCount(displayList_.size(),
                          ListControl::kNoInvalidateAll | ListControl::kNoScroll);
}

void CKorvaneView::ClearDisplay(bool alsoPending) {
    builder_.Forget();
    control_.DeleteAllItems();
    control_.SetItemCount(0, ListControl::kNoInvalidateAll);
    if (alsoPending) {
        pendingList_.clear();
    }
    disposal_.Dispose(std::move(displayList_));
    displayList_.clear();  // a moved-from deque is valid but unspecified
}

std::string CKorvaneView::CellText(std::size_t row, int column) const {
    return rowCells::CellText(RowAt(row), column, doc_);
}

Rgb CKorvaneView::GetRowTextColour(std::size_t row) const {
    return RowAt(row).port == 1 ? kPortOneColour : kOtherPortColour;
}

const CKovBloc* CKorvaneView::TakeTransient(bool& emptied) {
    const std::lock_guard lock(doc_.documentLock);
    if (doc_.transientRecords.empty()) {
        emptied = true;
        return nullptr;
    }
    const CKovBloc* head = doc_.transientRecords.front();
    doc_.transientRecords.pop_front();
    emptied = doc_.transientRecords.empty();
    return head;
}

void CKorvaneView::OnUpdate() {
    const auto start = Clock::now();
    if (!pendingList_.empty() && doc_.ContentsGeneration() != pendingGeneration_) {
        pendingList_.clear();  // gone with the capture they belonged to
    }
    bool empty = false;
    {
        const std::lock_guard lock(doc_.documentLock);
        empty = doc_.transientRecords.empty();
    }
    if (pendingList_.empty()) {
        RedrawBatch batch(control_, true);
        bool emptied = empty;
        for (int done = 0; !emptied && MayContinue(done, kLiveBatch, start, budget_); ++done) {
            // The copy is made after the lock is released: the record stays in the document,
            // which deletes records only on this thread.
            if (const CKovBloc* head = TakeTransient(emptied)) {
                AddRecord(head->Clone());
            }
        }
        return;
    }
    // A replay runs: queue the records behind it, so that rows keep the order of capture.
    bool emptied = empty;
    for (int done = 0; !emptied && MayContinue(done, kQueuedBatch, start, budget_); ++done) {
        if (const CKovBloc* head = TakeTransient(emptied)) {
            pendingList_.push_back(head);
        }
    }
}

void CKorvaneView::OnTimer(int id) {
    if (id != kReplayTimer) {
        return;
    }
    if (pendingList_.empty()) {
        control_.KillTimer(kReplayTimer);
        replayTimerRunning_ = false;
        return;
    }
    if (doc_.ContentsGeneration() != pendingGeneration_) {
        // The records waiting are gone with the capture they belonged to; a rebuild follows.
        pendingList_.clear();
        return;
    }
    const auto start = Clock::now();
    RedrawBatch batch(control_, refreshTimerRunning_());
    for (int done = 0; !pendingList_.empty() && MayContinue(done, kReplayBatch, start, budget_);
         ++done) {
        const CKovBloc* next = pendingList_.front();
        pendingList_.pop_front();
        AddRecord(next->Clone());
    }
    // While copies wait, the next tick comes as soon as the window has handled its events, not a
    // whole period later: a long replay ends sooner and the window stays responsive.
    if (!pendingList_.empty()) {
        control_.StartTimer(kReplayTimer, 0);
    }
}

void CKorvaneView::RebuildDisplay() {
    const WaitCursor wait(control_);
    ClearDisplay(true);
    // The records still waiting in the transient queue are replayed with all the others; they
    // leave the queue in the same step, so that no later update shows them a second time.
    // The records are copied as the replay reaches them, outside the lock: they are never
    // changed once in the document and are deleted only on this thread, which then changes the
    // contents generation.
    {
        const std::lock_guard lock(doc_.documentLock);
        for (const auto& record : doc_.allRecords) {
            pendingList_.push_back(record.get());
        }
        doc_.transientRecords.clear();
    }
    pendingGeneration_ = doc_.ContentsGeneration();
    if (!pendingList_.empty()) {
        control_.StartTimer(kReplayTimer, kTimerPeriodMs);
        replayTimerRunning_ = true;
    }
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
    member = length;
    builder_.SetRules(RulesOf(displayMode_, asciiBlocLength_, binaryBlocLength_));
    if (displayMode_ == usedIn) {
        RebuildDisplay();
    }
}

}  // namespace korvane
