#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "PortState.h"

namespace korvane {

// What a port event wait ended with: the events that occurred (empty when the event mask was
// changed meanwhile), or the failure of a port that is gone (an unplugged adapter, a closed pty).
struct WaitResult {
    std::uint32_t events = 0;
    bool failed = false;
    std::string failure;
};

// One open serial port: the services the capture engine needs of a port driver. SetEventMask,
// Purge, GetState and SetState may be called from any thread while the capture thread waits or
// reads; the rest is called by the capture thread.
class SerialPort {
  public:
    virtual ~SerialPort() = default;

    // Sizes of the driver's queues; false when they cannot be set.
    [[nodiscard]] virtual bool SetupQueues(std::uint32_t inputSize, std::uint32_t outputSize) = 0;
    [[nodiscard]] virtual PortTimeouts GetTimeouts() const = 0;
    virtual bool SetTimeouts(const PortTimeouts& timeouts) = 0;
    [[nodiscard]] virtual PortState GetState() const = 0;
    // False when the driver refuses the state; the port then keeps its previous state.
    [[nodiscard]] virtual bool SetState(const PortState& state) = 0;

    // Arms the events that end a wait. A wait that is pending when the mask changes ends at once
    // with an empty mask; with a mask of 0 a wait ends at once.
    virtual void SetEventMask(std::uint32_t mask) = 0;
    [[nodiscard]] virtual WaitResult WaitEvent() = 0;

    // Returns and clears the line errors, and fills the status block.
    [[nodiscard]] virtual bool ClearError(std::uint32_t& errors, ComStat& status) = 0;
    // Reads up to `count` bytes as the read time-outs allow, giving up after `limit`; nothing is
    // left pending when it returns. Nothing when the read failed or was aborted by a purge.
    [[nodiscard]] virtual std::optional<std::uint32_t> Read(std::uint8_t* buffer,
                                                            std::uint32_t count,
                                                            std::chrono::milliseconds limit) = 0;
    // Takes up to `count` of the bytes the port has received and not yet given, without
    // waiting: those it has already read from the device, then, with `askDriver`, what the
    // driver still queues; returns how many (0 once there are none). `errors` and `status` are
    // then as ClearError gives them just before the bytes are taken. A stopping capture makes its
    // last records of them, so that no byte the device received is lost when the port closes.
    [[nodiscard]] virtual std::uint32_t TakeReceived(std::uint8_t* buffer, std::uint32_t count,
                                                     bool askDriver, std::uint32_t& errors,
                                                     ComStat& status) = 0;
    [[nodiscard]] virtual bool GetModemStatus(std::uint32_t& status) = 0;
    virtual void ClearBreak() = 0;
    virtual void Purge(std::uint32_t flags) = 0;
};

}  // namespace korvane
