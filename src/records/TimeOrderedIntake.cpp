/*
 * Merges the records of several lanes into one sequence ordered by startTicks. Each lane has a
 * queue and a horizon, the stamp before which it will add nothing more, and Release hands out
 * records up to the lowest horizon. Horizons and the count are atomic, but the queues are not
 * guarded here, so callers must keep Push and the releases apart.
 */
#include "TimeOrderedIntake.h"

#include <algorithm>

namespace korvane {

void TimeOrderedIntake::MarkBusy(int lane, std::int64_t now) {
    horizon_[static_cast<std::size_t>(lane)].store(now, std::memory_order_seq_cst);
}

void TimeOrderedIntake::MarkIdle(int lane) {
    horizon_[static_cast<std::size_t>(lane)].store(kIdle, std::memory_order_seq_cst);
}

void TimeOrderedIntake::Push(int lane, std::unique_ptr<CKovBloc> record) {
    const auto index = static_cast<std::size_t>(lane);
    // Read before the move below leaves `record` empty.
    const std::int64_t stamp = record->startTicks;
    queue_[index].push_back(std::move(record));
    queued_.fetch_add(1, std::memory_order_release);
    // The lane's later records are stamped later still.
    std::int64_t horizon = horizon_[index].load(std::memory_order_seq_cst);
    // Only raises the horizon: 100 becomes 140 for stamp 140, but stays for stamp 90. A failed
    // exchange reloads the value and tests again.
    while (horizon < stamp &&
           !horizon_[index].compare_exchange_weak(horizon, stamp, std::memory_order_seq_cst)) {
    }
}

void TimeOrderedIntake::Release(std::int64_t now,
                                const std::function<void(std::unique_ptr<CKovBloc>&)>& take) {
    if (queued_.load(std::memory_order_acquire) == 0) {
        return;
    }
    // `now` was read before the states: an idle lane marks itself busy before it stamps, so
    // whatever it stamps after this read is at `now` or later.
    std::int64_t limit = INT64_MAX;
    for (const auto& horizon : horizon_) {
        const std::int64_t h = horizon.load(std::memory_order_seq_cst);
        // With one lane busy at 500 and another idle at `now` 800 the limit is 500: a record
        // stamped 480 goes out, one stamped 520 waits.
        limit = std::min(limit, h == kIdle ? now : h);
    }
    ReleaseUpTo(limit, take);
}

// Ignores the horizons, so order holds only if no lane adds an earlier record afterwards.
void TimeOrderedIntake::ReleaseAll(const std::function<void(std::unique_ptr<CKovBloc>&)>& take) {
    ReleaseUpTo(INT64_MAX, take);
}

void TimeOrderedIntake::ReleaseUpTo(std::int64_t limit,
                                    const std::function<void(std::unique_ptr<CKovBloc>&)>& take) {
    for (;;) {
        std::deque<std::unique_ptr<CKovBloc>>* next = nullptr;
        for (auto& queue : queue_) {
            // Looking at the fronts is enough because each lane queues in stamp order. On equal
            // stamps the lower lane goes first.
            if (!queue.empty() && queue.front()->startTicks <= limit &&
                (next == nullptr || queue.front()->startTicks < next->front()->startTicks)) {
                next = &queue;
            }
        }
        if (next == nullptr) {
            return;
        }
        // The slot is popped whether or not `take` moved the record out; one left there is
        // destroyed.
        take(next->front());
        next->pop_front();
        queued_.fetch_sub(1, std::memory_order_release);
    }
}

}  // namespace korvane
