#include "CKorvaneDoc.h"

#include <limits>

#include "TickCounter.h"

namespace korvane {

CKorvaneDoc::CKorvaneDoc(std::mutex& applicationLock)
    : counterFrequency(CurrentTickCounter().Frequency()), applicationLock_(applicationLock) {}

void CKorvaneDoc::AddCapturedRecord(std::unique_ptr<CKovBloc> record) {
    const std::lock_guard lock(documentLock);
    transientRecords.push_back(record.get());
    allRecords.push_back(std::move(record));
}

bool CKorvaneDoc::GetElapsedTicks(const CKovBloc& record, std::int64_t& ticks) const {
    std::int64_t origin = 0;
    {
        const std::lock_guard lock(documentLock);
        if (allRecords.empty()) {
            ticks = 0;
            return false;
        }
        origin = allRecords.front()->startTicks;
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
    std::deque<std::unique_ptr<CKovBloc>> removed;
    {
        const std::lock_guard applicationLock(applicationLock_);  // always before documentLock
        const std::lock_guard lock(documentLock);
        removed.swap(allRecords);
        transientRecords.clear();
    }
    // The records are deleted after both locks are released, so that capture threads never wait
    // for the deletion of a large capture. Nothing else refers to them any more.
}

bool CKorvaneDoc::OnNewDocument() {
    DeleteContents();
    counterFrequency = CurrentTickCounter().Frequency();
    return true;
}

}  // namespace korvane
