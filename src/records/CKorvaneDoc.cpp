#include "CKorvaneDoc.h"

#include <algorithm>
#include <limits>
#include <utility>

#include "RecordJournal.h"
#include "TickCounter.h"

namespace korvane {

CKorvaneDoc::CKorvaneDoc(std::mutex& applicationLock)
    : counterFrequency(CurrentTickCounter().Frequency()), applicationLock_(applicationLock) {}

void CKorvaneDoc::AddCapturedRecord(std::unique_ptr<CKovBloc> record) {
    const std::lock_guard lock(documentLock);
    if (allRecords.empty() && !releasedOrigin_ && !wallClock) {
        wallClock = WallClock::Now(CurrentTickCounter().Now());
    }
    if (journal_ != nullptr) {
        journal_->Append(*record);
    }
    transientRecords.push_back(allRecords.Append(*record));
}

bool CKorvaneDoc::GetElapsedTicks(const CKovBloc& record, std::int64_t& ticks) const {
    std::int64_t origin = 0;
    {
        const std::lock_guard lock(documentLock);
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
        releasedOrigin_.reset();
        ++contentsGeneration_;
    }
    // The records are deleted after both locks are released, so that capture threads never wait
    // for the deletion of a large capture. Nothing else refers to them any more.
}

bool CKorvaneDoc::OnNewDocument() {
    DeleteContents();
    counterFrequency = CurrentTickCounter().Frequency();
    return true;
}

RecordJournal* CKorvaneDoc::AttachJournal(RecordJournal* journal) {
    const std::lock_guard lock(documentLock);
    if (journal != nullptr) {
        const RecordStore& store = allRecords.Store();
        CKovBloc record(0);
        for (std::uint64_t number = store.First(); number != store.End(); ++number) {
            store.CopyInto(number, record);
            journal->Append(record);
        }
    }
    return std::exchange(journal_, journal);
}

void CKorvaneDoc::TakeContents(CKorvaneDoc& loaded) {
    const std::lock_guard applicationLock(applicationLock_);
    const std::scoped_lock locks(documentLock, loaded.documentLock);
    allRecords.swap(loaded.allRecords);
    wallClock.swap(loaded.wallClock);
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
    releasedOrigin_ = ticks;
}

void CKorvaneDoc::ReleaseOldest(std::size_t count) {
    const std::lock_guard lock(documentLock);
    count = std::min<std::size_t>(count, allRecords.size() - transientRecords.size());
    if (count == 0) {
        return;
    }
    if (!releasedOrigin_) {
        releasedOrigin_ = allRecords.Store().StartTicks(allRecords.Store().First());
    }
    allRecords.ReleaseFront(count);
    ++contentsGeneration_;
}

}  // namespace korvane
