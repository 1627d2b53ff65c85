#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>

#include "CKovBloc.h"

namespace korvane {

// Puts the records of the capture threads into one list in the order of their time stamps.
//
// Each thread (a lane) stamps its records in increasing order, but two threads hand theirs over
// in the order they happen to get the document's lock, which is not the order of the stamps: a
// reply read by one thread can reach the document before the request read by the other. So each
// lane publishes how far it has come: a lane that is busy will stamp nothing earlier than its
// horizon (the time it woke, or its last record's stamp); a lane that is idle (waiting for its
// port, or not capturing) will stamp nothing earlier than the moment anybody looks, since it
// marks itself busy before it stamps. A record leaves the intake once no lane can still stamp
// anything earlier; the delay is at most the time one lane takes between waking and handing its
// record over.
//
// The queue and the releasing are guarded by the owner's lock; the horizons are atomics that the
// lanes set without it.
class TimeOrderedIntake {
  public:
    static constexpr int kLanes = 2;

    TimeOrderedIntake() = default;
    TimeOrderedIntake(const TimeOrderedIntake&) = delete;
    TimeOrderedIntake& operator=(const TimeOrderedIntake&) = delete;
    ~TimeOrderedIntake() = default;

    // The lane's thread is about to read the clock for a new record: nothing it stamps from now
    // on is earlier than `now`. Call before taking the stamp.
    void MarkBusy(int lane, std::int64_t now);
    // The lane's thread has handed over everything and waits (or ends): it holds nothing back.
    void MarkIdle(int lane);

    // Queues a record of `lane` (owner's lock held); throws std::bad_alloc like any container.
    void Push(int lane, std::unique_ptr<CKovBloc> record);
    // Hands every queued record that no lane can precede any more to `take`, oldest first (ties:
    // the lower lane first); `now` is the clock read before the lanes' states are (owner's lock
    // held). A record stays queued when `take` throws.
    void Release(std::int64_t now, const std::function<void(std::unique_ptr<CKovBloc>&)>& take);
    // Hands every queued record over whatever the lanes' states (owner's lock held).
    void ReleaseAll(const std::function<void(std::unique_ptr<CKovBloc>&)>& take);

    // Whether any record waits (owner's lock not needed: an estimate for the lanes).
    [[nodiscard]] bool AnyQueued() const { return queued_.load(std::memory_order_acquire) != 0; }

  private:
    static constexpr std::int64_t kIdle = INT64_MAX;

    void ReleaseUpTo(std::int64_t limit,
                     const std::function<void(std::unique_ptr<CKovBloc>&)>& take);

    std::array<std::atomic<std::int64_t>, kLanes> horizon_{kIdle, kIdle};
    std::array<std::deque<std::unique_ptr<CKovBloc>>, kLanes> queue_;
    std::atomic<std::size_t> queued_{0};
};

}  // namespace korvane
