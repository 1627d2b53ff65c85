#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "PortState.h"
#include "ReceiveBuffer.h"
#include "SerialPort.h"

namespace korvane {

// A byte as a receiver decoded it from the line, with the line errors of its frame. A break
// carries no byte.
struct ReceivedByte {
    std::uint8_t value = 0;
    std::uint32_t errors = 0;
};

// The far side of a simulated serial port ("sim:NAME"): what tests and the demo link use to make
// the port receive bytes, line errors, breaks and modem-line changes, refuse port states or fail
// as an unplugged adapter does, and to watch what the capture engine did to the port. The port
// side (used through SimulatedPort) behaves as a driver does: level-triggered "character
// received" while bytes wait, one "line error" event per batch of new errors, one event per
// modem-line change.
class SimulatedEndpoint {
  public:
    explicit SimulatedEndpoint(std::string name);

    [[nodiscard]] const std::string& Name() const { return name_; }

    // --- What the line brings ---
    void DeliverBytes(const std::vector<std::uint8_t>& bytes);
    void DeliverReceived(const std::vector<ReceivedByte>& received);
    void DeliverError(std::uint32_t errors);
    void DeliverBreak();
    void SetModemLines(std::uint32_t lines);
    void RefuseStates(bool refuse);
    void FailWaits(const std::string& reason);
    // Holds the port's reads until ReleaseReads: a capture thread that reads then stops between
    // stamping its record and handing it over.
    void HoldReads();
    void ReleaseReads();
    // The port's next read fails as a driver's allocation can: it throws std::bad_alloc.
    void FailNextRead();

    // --- What the engine did ---
    [[nodiscard]] bool IsOpen() const;
    [[nodiscard]] std::uint32_t ArmedMask() const;
    [[nodiscard]] PortState State() const;
    [[nodiscard]] int PurgeCount() const;
    [[nodiscard]] std::size_t QueuedBytes() const;
    // Waits until the port's user is blocked in a wait with nothing to report (or the port is
    // closed); false after `limit`.
    [[nodiscard]] bool WaitUntilIdle(std::chrono::milliseconds limit) const;
    // Waits until a read is held by HoldReads; false after `limit`.
    [[nodiscard]] bool WaitUntilReadHeld(std::chrono::milliseconds limit) const;

    // --- The port side ---
    [[nodiscard]] bool Acquire();
    void Release();
    [[nodiscard]] PortState GetState() const;
    [[nodiscard]] bool SetState(const PortState& state);
    void SetEventMask(std::uint32_t mask);
    [[nodiscard]] WaitResult WaitEvent();
    [[nodiscard]] bool ClearError(std::uint32_t& errors, ComStat& status);
    [[nodiscard]] std::uint32_t Read(std::uint8_t* buffer, std::uint32_t count);
    // Takes up to `count` queued bytes with the errors and status ClearError would give just
    // before; with none queued, takes nothing and leaves the errors.
    [[nodiscard]] std::uint32_t TakeQueued(std::uint8_t* buffer, std::uint32_t count,
                                           std::uint32_t& errors, ComStat& status);
    [[nodiscard]] std::uint32_t ModemLines() const;
    void Purge(std::uint32_t flags);

  private:
    [[nodiscard]] std::uint32_t PendingEvents() const;  // with mutex_ held
    void AddErrors(std::uint32_t errors);               // with mutex_ held

    const std::string name_;
    mutable std::mutex mutex_;
    mutable std::condition_variable changed_;
    bool open_ = false;
    bool refuseStates_ = false;
    bool failed_ = false;
    std::string failure_;
    PortState state_;
    std::uint32_t mask_ = 0;
    std::uint64_t maskGeneration_ = 0;
    ReceiveBuffer input_;
    std::uint32_t errors_ = 0;
    bool errorEvent_ = false;
    std::uint32_t modemLines_ = 0;
    std::uint32_t modemEvents_ = 0;
    int purgeCount_ = 0;
    bool waitingIdle_ = false;
    bool holdReads_ = false;
    bool readHeld_ = false;
    bool failNextRead_ = false;
};

}  // namespace korvane
