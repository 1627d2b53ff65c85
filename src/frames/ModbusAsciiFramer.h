#pragma once

#include <cstdint>

#include "FrameBuilder.h"
#include "Framer.h"
#include "ModbusRtuFramer.h"
#include "ModbusTurn.h"

namespace korvane {

// Modbus ASCII: a frame runs from `:` to its LF (after CR), and its LRC is checked. Bytes outside
// frames, a frame cut off by the next `:`, one longer than the standard allows and one the line
// leaves unfinished for longer than a second are frames marked incomplete. Which way a frame
// went follows from the port, or on a two-wire line from content and turn as for Modbus RTU.
class ModbusAsciiFramer final : public Framer {
  public:
    using Carries = ModbusRtuFramer::Carries;
    struct Timing {
        std::int64_t silenceTicks = 0;          // a frame unfinished this long ends
        std::int64_t responseTimeoutTicks = 0;  // a response comes this soon or never
    };

    ModbusAsciiFramer(const Timing& timing, Carries carries)
        : timing_(timing), carries_(carries), turn_(timing.responseTimeoutTicks) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    // The frames whole in a record go without passing through the buffer.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return current_.FirstTicks(); }

    // `:`, 252 bytes of address, function and data and the LRC in hex, CR LF.
    static constexpr std::size_t kLongest = 1 + 2 * 253 + 2;

  private:
    void Emit(bool whole, std::vector<Frame>& out);
    // Names a frame just made: whether it is whole, its LRC and its role.
    void Mark(Frame& frame, bool whole);
    // A whole frame's role: where the port carries both, the length its content announces for a
    // request or a response, tried in the order its turn suggests.
    [[nodiscard]] FrameRole RoleOf(const Frame& frame, const std::uint8_t* binary,
                                   std::size_t count) const;

    Timing timing_;
    Carries carries_;
    FrameBuilder current_;
    bool inFrame_ = false;
    ModbusTurn turn_;  // two-wire: the request that waits for its response
};

}  // namespace korvane
