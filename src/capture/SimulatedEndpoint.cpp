/*
 * Simulates a serial port in memory, with no device behind it. Delivering calls queue bytes and
 * latch line errors and modem changes, while a capturing thread waits for armed events and then
 * takes the bytes. One mutex guards the shared state, and one condition variable carries wake-ups
 * in both directions, so a woken thread checks its own condition again. Acquire starts an opening
 * with an empty queue and no armed events; Release ends it and any wait still pending.
 */
#include "SimulatedEndpoint.h"

#include <new>

#include <algorithm>

#include "CommBits.h"
#include "PortEvents.h"

namespace korvane {

namespace {
// Bytes a simulated driver queue holds; beyond them received bytes are lost with an overflow.
constexpr std::size_t kQueueLimit = 64 * 1024;
}  // namespace

SimulatedEndpoint::SimulatedEndpoint(std::string name) : name_(std::move(name)) {}

void SimulatedEndpoint::DeliverBytes(const std::vector<std::uint8_t>& bytes) {
    std::vector<ReceivedByte> received;
    received.reserve(bytes.size());
    for (std::uint8_t byte : bytes) {
        received.push_back({byte, 0});
    }
    DeliverReceived(received);
}

void SimulatedEndpoint::DeliverReceived(const std::vector<ReceivedByte>& received) {
    const std::lock_guard lock(mutex_);
    for (const ReceivedByte& byte : received) {
        if (byte.errors != 0) {
            AddErrors(byte.errors);
        }
        // A break leaves only its error bits; its value never enters the queue.
        if ((byte.errors & lineError::kBreak) != 0) {
            continue;
        }
        // The limit is checked per byte, so a delivery can be stored in part: with 65,530 bytes
        // queued, a run of 10 stores 6 and loses 4.
        if (input_.size() >= kQueueLimit) {
            AddErrors(lineError::kRxOver);
            continue;
        }
        input_.Push(byte.value);
    }
    changed_.notify_all();
}

void SimulatedEndpoint::DeliverError(std::uint32_t errors) {
    const std::lock_guard lock(mutex_);
    AddErrors(errors);
    changed_.notify_all();
}

void SimulatedEndpoint::DeliverBreak() {
    DeliverReceived({{0, lineError::kBreak}});
}

void SimulatedEndpoint::SetModemLines(std::uint32_t lines) {
    const std::lock_guard lock(mutex_);
    // The XOR needs the old lines, so it comes before the assignment. Events accumulate, so a line
    // that flips and flips back before a wait is still reported.
    modemEvents_ |= portEvents::FromModemChange(lines ^ modemLines_);
    modemLines_ = lines;
    changed_.notify_all();
}

void SimulatedEndpoint::RefuseStates(bool refuse) {
    const std::lock_guard lock(mutex_);
    refuseStates_ = refuse;
}

// The failure stays set until the next Acquire, and a wait reports armed events that are pending
// ahead of it.
void SimulatedEndpoint::FailWaits(const std::string& reason) {
    const std::lock_guard lock(mutex_);
    failed_ = true;
    failure_ = reason;
    changed_.notify_all();
}

bool SimulatedEndpoint::IsOpen() const {
    const std::lock_guard lock(mutex_);
    return open_;
}

std::uint32_t SimulatedEndpoint::ArmedMask() const {
    const std::lock_guard lock(mutex_);
    return mask_;
}

PortState SimulatedEndpoint::State() const {
    return GetState();
}

int SimulatedEndpoint::PurgeCount() const {
    const std::lock_guard lock(mutex_);
    return purgeCount_;
}

std::size_t SimulatedEndpoint::QueuedBytes() const {
    const std::lock_guard lock(mutex_);
    return input_.size();
}

bool SimulatedEndpoint::WaitUntilIdle(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    // waitingIdle_ alone is not enough: it stays true after a delivery until the waiting thread
    // runs again, so pending events are checked too.
    return changed_.wait_for(lock, limit,
                             [this] { return !open_ || (waitingIdle_ && PendingEvents() == 0); });
}

// Refuses a second opening while one is active. The line state, modem lines and purge count carry
// over from the previous opening.
bool SimulatedEndpoint::Acquire() {
    const std::lock_guard lock(mutex_);
    if (open_) {
        return false;
    }
    open_ = true;
    failed_ = false;
    mask_ = 0;
    errors_ = 0;
    errorEvent_ = false;
    modemEvents_ = 0;
    input_.Clear();
    return true;
}

void SimulatedEndpoint::Release() {
    const std::lock_guard lock(mutex_);
    open_ = false;
    mask_ = 0;
    ++maskGeneration_;
    changed_.notify_all();
}

PortState SimulatedEndpoint::GetState() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

bool SimulatedEndpoint::SetState(const PortState& state) {
    const std::lock_guard lock(mutex_);
    if (refuseStates_ || !IsAcceptedLine(state.line)) {
        return false;
    }
    state_ = state;
    return true;
}

void SimulatedEndpoint::SetEventMask(std::uint32_t mask) {
    const std::lock_guard lock(mutex_);
    mask_ = mask;
    // Counts even when the mask is unchanged, so a pending wait ends on every call.
    ++maskGeneration_;
    changed_.notify_all();
}

// Needs mutex_ held. Modem and error events are latched, but those for received bytes are worked
// out afresh from what is still queued, so they can recur until the bytes are taken.
std::uint32_t SimulatedEndpoint::PendingEvents() const {
    return (modemEvents_ | portEvents::FromReceived(input_.View(), state_.eventChar) |
            (errorEvent_ ? event::kErr : 0)) &
           mask_;
}

WaitResult SimulatedEndpoint::WaitEvent() {
    std::unique_lock lock(mutex_);
    // Remembered at entry, so a mask change during the wait is noticed even if the same mask was
    // set again.
    const std::uint64_t generation = maskGeneration_;
    WaitResult result;
    for (;;) {
        if (mask_ == 0 || generation != maskGeneration_) {
            break;
        }
        if (const std::uint32_t events = PendingEvents(); events != 0) {
            result.events = events;
            // Only reported events are cleared; a modem change that is not armed stays latched
            // until a later mask asks for it.
            modemEvents_ &= ~events;
            if ((events & event::kErr) != 0) {
                errorEvent_ = false;
            }
            break;
        }
        if (failed_) {
            result.failed = true;
            result.failure = failure_;
            break;
        }
        waitingIdle_ = true;
        // Tells WaitUntilIdle that this thread is about to sleep. The mutex is held until wait
        // releases it, so the flag is not seen too early.
        changed_.notify_all();
        changed_.wait(lock);
        waitingIdle_ = false;
    }
    return result;
}

bool SimulatedEndpoint::ClearError(std::uint32_t& errors, ComStat& status) {
    const std::lock_guard lock(mutex_);
    errors = errors_;
    errors_ = 0;
    status = {};
    status.inQueue = static_cast<std::uint32_t>(input_.size());
    return true;
}

void SimulatedEndpoint::HoldReads() {
    const std::lock_guard lock(mutex_);
    holdReads_ = true;
}

void SimulatedEndpoint::ReleaseReads() {
    const std::lock_guard lock(mutex_);
    holdReads_ = false;
    changed_.notify_all();
}

void SimulatedEndpoint::FailNextRead() {
    const std::lock_guard lock(mutex_);
    failNextRead_ = true;
}

bool SimulatedEndpoint::WaitUntilReadHeld(std::chrono::milliseconds limit) const {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, limit, [this] { return readHeld_; });
}

std::uint32_t SimulatedEndpoint::Read(std::uint8_t* buffer, std::uint32_t count) {
    std::unique_lock lock(mutex_);
    if (holdReads_) {
        readHeld_ = true;
        changed_.notify_all();
        // The wait releases the mutex, so bytes delivered while the read is held are still
        // included in what it takes.
        changed_.wait(lock, [this] { return !holdReads_; });
        readHeld_ = false;
    }
    // Works once, and throws before any byte is taken, so the queue is intact for the next read.
    if (failNextRead_) {
        failNextRead_ = false;
        throw std::bad_alloc();
    }
    const auto taken = static_cast<std::uint32_t>(std::min<std::size_t>(count, input_.size()));
    (void)input_.Take(buffer, taken);
    changed_.notify_all();
    return taken;
}

// Reports the errors and queue size from just before the take: with 300 bytes queued and a count
// of 255, inQueue is 300 and 255 are returned, then 45 and 45. On an empty queue errors is 0, but
// errors_ is kept for a later ClearError.
std::uint32_t SimulatedEndpoint::TakeQueued(std::uint8_t* buffer, std::uint32_t count,
                                            std::uint32_t& errors, ComStat& status) {
    const std::lock_guard lock(mutex_);
    errors = 0;
    status = {};
    if (input_.empty()) {
        return 0;
    }
    errors = errors_;
    errors_ = 0;
    status.inQueue = static_cast<std::uint32_t>(input_.size());
    const auto taken = static_cast<std::uint32_t>(input_.Take(buffer, count));
    changed_.notify_all();
    return taken;
}

std::uint32_t SimulatedEndpoint::ModemLines() const {
    const std::lock_guard lock(mutex_);
    return modemLines_;
}

void SimulatedEndpoint::Purge(std::uint32_t flags) {
    const std::lock_guard lock(mutex_);
    // Counts every call, whatever the flags. The mask generation is untouched, so a pending wait
    // wakes, checks again and goes on waiting if nothing is armed and pending.
    ++purgeCount_;
    if ((flags & purge::kRxClear) != 0) {
        input_.Clear();
    }
    changed_.notify_all();
}

// Needs mutex_ held and leaves the notifying to the caller. Repeated errors of one kind merge into
// a single bit until they are read.
void SimulatedEndpoint::AddErrors(std::uint32_t errors) {
    errors_ |= errors;
    errorEvent_ = true;
}

}  // namespace korvane
