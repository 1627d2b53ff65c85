/*
 * Adapts a simulated endpoint to the serial port interface, so that the capture code can drive it
 * like a real device. Nearly every call goes straight to the endpoint, which holds the line's
 * state. An instance stands for one successful Acquire on that endpoint, and its destructor makes
 * the matching Release.
 */
#pragma once

#include <memory>

#include "SerialPort.h"
#include "SimulatedEndpoint.h"

namespace korvane {

// An open simulated serial port: the port side of a SimulatedEndpoint, held for exclusive use.
class SimulatedPort final : public SerialPort {
  public:
    // The endpoint must not be null and must already be acquired: the constructor claims nothing
    // itself, while the destructor always releases.
    explicit SimulatedPort(std::shared_ptr<SimulatedEndpoint> endpoint);
    ~SimulatedPort() override;
    // A copy would release the same claim a second time when it is destroyed.
    SimulatedPort(const SimulatedPort&) = delete;
    SimulatedPort& operator=(const SimulatedPort&) = delete;

    [[nodiscard]] bool SetupQueues(std::uint32_t inputSize, std::uint32_t outputSize) override;
    [[nodiscard]] PortTimeouts GetTimeouts() const override;
    bool SetTimeouts(const PortTimeouts& timeouts) override;
    [[nodiscard]] PortState GetState() const override { return endpoint_->GetState(); }
    [[nodiscard]] bool SetState(const PortState& state) override {
        return endpoint_->SetState(state);
    }
    void SetEventMask(std::uint32_t mask) override { endpoint_->SetEventMask(mask); }
    [[nodiscard]] WaitResult WaitEvent() override { return endpoint_->WaitEvent(); }
    [[nodiscard]] bool ClearError(std::uint32_t& errors, ComStat& status) override {
        return endpoint_->ClearError(errors, status);
    }
    [[nodiscard]] std::optional<std::uint32_t> Read(std::uint8_t* buffer, std::uint32_t count,
                                                    std::chrono::milliseconds limit) override;
    // The simulated driver's queue is all the port has: nothing is read from it ahead of a
    // record.
    [[nodiscard]] std::uint32_t TakeReceived(std::uint8_t* buffer, std::uint32_t count,
                                             bool askDriver, std::uint32_t& errors,
                                             ComStat& status) override;
    [[nodiscard]] bool GetModemStatus(std::uint32_t& status) override;
    void ClearBreak() override {}
    void Purge(std::uint32_t flags) override { endpoint_->Purge(flags); }

  private:
    std::shared_ptr<SimulatedEndpoint> endpoint_;
    // Guards timeouts_ alone; mutable so that the const getter can lock it.
    mutable std::mutex timeoutsLock_;
    PortTimeouts timeouts_;
};

}  // namespace korvane
