/*
 * Presents a shared endpoint as a serial port by forwarding calls to it; only the timeouts are
 * kept here, and no read consults them.
 */
#include "SimulatedPort.h"

namespace korvane {

SimulatedPort::SimulatedPort(std::shared_ptr<SimulatedEndpoint> endpoint)
    : endpoint_(std::move(endpoint)) {}

SimulatedPort::~SimulatedPort() {
    // The endpoint is shared and can outlive this port, so the claim has to be given back
    // explicitly before a later open can acquire it.
    endpoint_->Release();
}

bool SimulatedPort::SetupQueues(std::uint32_t, std::uint32_t) {
    return true;
}

PortTimeouts SimulatedPort::GetTimeouts() const {
    const std::lock_guard lock(timeoutsLock_);
    return timeouts_;
}

bool SimulatedPort::SetTimeouts(const PortTimeouts& timeouts) {
    const std::lock_guard lock(timeoutsLock_);
    timeouts_ = timeouts;
    return true;
}

// The simulated driver completes every read at once with the bytes it holds.
std::optional<std::uint32_t> SimulatedPort::Read(std::uint8_t* buffer, std::uint32_t count,
                                                 std::chrono::milliseconds) {
    return endpoint_->Read(buffer, count);
}

std::uint32_t SimulatedPort::TakeReceived(std::uint8_t* buffer, std::uint32_t count, bool askDriver,
                                          std::uint32_t& errors, ComStat& status) {
    // Without asking the driver there is nothing to report, but both out parameters are still
    // written so that the caller sees no stale values.
    if (!askDriver) {
        errors = 0;
        status = {};
        return 0;
    }
    return endpoint_->TakeQueued(buffer, count, errors, status);
}

bool SimulatedPort::GetModemStatus(std::uint32_t& status) {
    status = endpoint_->ModemLines();
    return true;
}

}  // namespace korvane
