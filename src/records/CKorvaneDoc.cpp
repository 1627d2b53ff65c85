#include "CKorvaneDoc.h"

#include <algorithm>
#include <limits>
#include <new>
#include <utility>

#include "RecordJournal.h"
#include "TickCounter.h"

namespace korvane {

CKorvaneDoc::CKorvaneDoc(std::mutex& applicationLock)
    : counterFrequency(CurrentTickCounter().Frequency()), applicationLock_(applicationLock) {}

void CKorvaneDoc::Store(const CKovBloc& record) {
    // Asked before the append, which makes the list non-empty. A capture emptied by ReleaseOldest
    // is told from a new one by its kept origin.
    const bool first = allRecords.empty() && !releasedOrigin_ && !wallClock;
    // The store first: a record that cannot be stored reaches neither the capture nor the
    // journal, so that the two never disagree.
    transientRecords.push_back(allRecords.Append(record));
    if (first) {
        wallClock = WallClock::Now(CurrentTickCounter().Now());
    }
    if (journal_ != nullptr) {
        journal_->Append(record);
    }
}

void CKorvaneDoc::AddCapturedRecord(std::unique_ptr<CKovBloc> record) {
    const std::lock_guard lock(documentLock);
    Store(*record);
}

void CKorvaneDoc::MarkLaneBusy(int lane) {
    // The time is read before the lane stamps its record, so it is a lower bound for that stamp.
    // Documents locked by others do not delay it.
    intake_.MarkBusy(lane, CurrentTickCounter().Now());
}

// The record may stay queued: one of tick 120 waits while another lane, busy since 100, could
// still bring an earlier one.
void CKorvaneDoc::AddCapturedRecord(int lane, std::unique_ptr<CKovBloc> record) {
    const std::lock_guard lock(documentLock);
    intake_.Push(lane, std::move(record));
    ReleaseLanes();
}

void CKorvaneDoc::MarkLaneIdle(int lane) {
    intake_.MarkIdle(lane);
    // This lane may have been what held back the others' records, and no further push need come to
    // release them.
    if (intake_.AnyQueued()) {
        const std::lock_guard lock(documentLock);
        ReleaseLanes();
    }
}

void CKorvaneDoc::FlushLanes() noexcept {
    const std::lock_guard lock(documentLock);
    bool full = false;
    intake_.ReleaseAll([this, &full](std::unique_ptr<CKovBloc>& record) {
        if (full) {
            return;  // dropped
        }
        try {
            Store(*record);
        } catch (const std::bad_alloc&) {
            full = true;
        }
    });
}

// Called with documentLock held, which guards the queue and which Store needs.
void CKorvaneDoc::ReleaseLanes() {
    // The clock is read before the lanes' states (see TimeOrderedIntake).
    const std::int64_t now = CurrentTickCounter().Now();
    intake_.Release(now, [this](std::unique_ptr<CKovBloc>& record) { Store(*record); });
}

bool CKorvaneDoc::GetElapsedTicks(const CKovBloc& record, std::int64_t& ticks) const {
    std::int64_t origin = 0;
    {
        const std::lock_guard lock(documentLock);
        // The kept origin wins over the oldest record held, so that times do not shift after a
        // release: with origin 1000, tick 4500 stays at 3500.
        if (releasedOrigin_) {
            origin = *releasedOrigin_;
        } else if (allRecords.empty()) {
            ticks = 0;
            return false;
        } else {
            origin = allRecords.Store().StartTicks(allRecords.Store().First());
        }
    }
    // Tick values from a damaged file may be anything: the difference saturates instead of
    // overflowing.
    if (__builtin_sub_overflow(record.startTicks, origin, &ticks)) {
        ticks = record.startTicks < origin ? std::numeric_limits<std::int64_t>::min()
                                           : std::numeric_limits<std::int64_t>::max();
    }
    return true;
}

void CKorvaneDoc::DeleteContents() {
    CaptureRecords removed;
    {
        const std::lock_guard applicationLock(applicationLock_);  // always before documentLock
        const std::lock_guard lock(documentLock);
        removed.swap(allRecords);
        transientRecords.clear();
        wallClock.reset();
        marks.clear();
        releasedOrigin_.reset();
        ++contentsGeneration_;
    }
    // The records are deleted after both locks are released, so that capture threads never wait
    // for the deletion of a large capture. Nothing else refers to them any more.
}

bool CKorvaneDoc::OnNewDocument() {
    DeleteContents();
    // TakeContents may have brought in the frequency of another machine's file.
    counterFrequency = CurrentTickCounter().Frequency();
    return true;
}

RecordJournal* CKorvaneDoc::AttachJournal(RecordJournal* journal, std::uint64_t from) {
    const std::lock_guard lock(documentLock);
    if (journal != nullptr) {
        // Only the snapshot is taken here: the journal writes those records outside the lock.
        const std::uint64_t end = allRecords.Store().End();
        journal->TakeBacklog({allRecords.Shared(),
                              std::min(end, std::max(allRecords.Store().First(), from)), end,
                              wallClock, counterFrequency, marks});
    }
    return std::exchange(journal_, journal);
}

bool CKorvaneDoc::DetachJournal(const RecordJournal* journal) {
    const std::lock_guard lock(documentLock);
    // A recording that ends after another has taken its place must not detach the newer one.
    if (journal == nullptr || journal_ != journal) {
        return false;
    }
    journal_ = nullptr;
    return true;
}

bool CKorvaneDoc::HasJournal(const RecordJournal* journal) const {
    const std::lock_guard lock(documentLock);
    return journal_ == journal;
}

RecordSnapshot CKorvaneDoc::Snapshot() const {
    const std::lock_guard lock(documentLock);
    return {allRecords.Shared(), allRecords.Store().First(), allRecords.Store().End(),
            wallClock,           counterFrequency,           marks};
}

void CKorvaneDoc::Mark(std::uint64_t number, std::string text) {
    const std::lock_guard lock(documentLock);
    marks.Set(number, std::move(text));
    if (journal_ != nullptr) {
        journal_->Mark(number, *marks.TextOf(number));
    }
}

bool CKorvaneDoc::Unmark(std::uint64_t number) {
    const std::lock_guard lock(documentLock);
    if (!marks.Remove(number)) {
        return false;
    }
    if (journal_ != nullptr) {
        journal_->Unmark(number);
    }
    return true;
}

std::size_t CKorvaneDoc::UnmarkIn(std::uint64_t begin, std::uint64_t end) {
    const std::lock_guard lock(documentLock);
    if (journal_ != nullptr) {
        for (auto mark = marks.LowerBound(begin); mark != marks.end() && mark->first < end;
             ++mark) {
            journal_->Unmark(mark->first);
        }
    }
    return marks.RemoveIn(begin, end);
}

void CKorvaneDoc::TakeContents(CKorvaneDoc& loaded) {
    const std::lock_guard applicationLock(applicationLock_);
    const std::scoped_lock locks(documentLock, loaded.documentLock);
    allRecords.swap(loaded.allRecords);
    wallClock.swap(loaded.wallClock);
    std::swap(marks, loaded.marks);
    transientRecords.clear();
    loaded.transientRecords.clear();
    releasedOrigin_.reset();
    ++contentsGeneration_;
    counterFrequency = loaded.counterFrequency;
}

std::uint64_t CKorvaneDoc::ContentsGeneration() const {
    const std::lock_guard lock(documentLock);
    return contentsGeneration_;
}

void CKorvaneDoc::SetTimeOrigin(std::int64_t ticks) {
    const std::lock_guard lock(documentLock);
    // Shares the field of a released origin, so GetElapsedTicks prefers it to a stored record and
    // Store sets no wall clock after it.
    releasedOrigin_ = ticks;
}

std::size_t CKorvaneDoc::ReleaseOldest(std::size_t count) {
    const std::lock_guard lock(documentLock);
    // The records not yet taken are the newest: of 1000 with 200 waiting, a count of 900 releases
    // 800.
    count = std::min<std::size_t>(count, allRecords.size() - transientRecords.size());
    if (count == 0) {
        return 0;
    }
    // Only the first release sets the origin, and before the front goes; later ones would move it
    // forward.
    if (!releasedOrigin_) {
        releasedOrigin_ = allRecords.Store().StartTicks(allRecords.Store().First());
    }
    allRecords.ReleaseFront(count);
    ++contentsGeneration_;
    return count;
}

}  // namespace korvane
