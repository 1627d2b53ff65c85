#pragma once

#include <cstdint>

#include "FrameBuilder.h"
#include "Framer.h"
#include "ModbusTurn.h"

namespace korvane {

// Modbus RTU: content decides where it can, silence is a hint. A frame's length follows from its
// function's rules (ModbusFunctions) and the CRC confirms it: two frames that arrive in one
// record are told apart without a gap. Where the rules cannot tell a length, a CRC that holds at
// the next silence makes the frame sound. Where the CRC does not hold, the frame ends at the next
// silence, or where a sound frame begins (CRC hunting) when the adapter delivered the bytes
// without a gap.
class ModbusRtuFramer final : public Framer {
  public:
    // What the port carries: the master's requests, the units' responses, or both (a two-wire
    // line heard by one port, where content and turn tell them apart).
    enum class Carries { Requests, Responses, Both };

    struct Timing {
        std::int64_t gapTicks = 0;    // the silence that ends a frame
        std::int64_t pauseTicks = 0;  // the longest pause allowed inside one
        // The longest pause a USB adapter may put inside a frame it delivers in two batches: a
        // frame short of its length waits this long for its rest.
        std::int64_t batchTicks = 0;
        std::int64_t responseTimeoutTicks = 0;  // a response comes this soon or never
    };

    ModbusRtuFramer(const Timing& timing, Carries carries)
        : timing_(timing), carries_(carries), turn_(timing.responseTimeoutTicks) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    // A port that carries only requests or only responses takes a record's bytes at once.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

  private:
    // Cuts what the buffer holds into frames. After a short silence a frame that its own length
    // says is still short stays (a USB adapter may deliver one frame in two batches with a pause
    // between); after a longer one, and at the end, nothing stays.
    enum class Until { MoreBytes, Silence, End };
    void Resolve(Until until, std::int64_t silence, std::vector<Frame>& out);
    // The length the buffer's first bytes announce (kLongest while more bytes must tell), or
    // modbusLength::kUntold.
    [[nodiscard]] int AnnouncedLength() const;
    // A sound frame at `start` of the buffer: its length and role, or 0.
    [[nodiscard]] std::size_t SoundFrameAt(std::size_t start, FrameRole& role) const;
    [[nodiscard]] std::size_t SoundFrameIn(const std::uint8_t* bytes, std::size_t count,
                                           std::int64_t firstTicks, FrameRole& role) const;
    // Whether bytes from `firstTicks` on that begin `bytes` would answer the request awaited.
    [[nodiscard]] bool Answers(const std::uint8_t* bytes, std::size_t count,
                               std::int64_t firstTicks) const {
        return turn_.Answers(bytes, count, firstTicks);
    }
    // The buffer's first `count` bytes as a frame; sound when its CRC holds.
    void Emit(std::size_t count, FrameRole role, std::vector<Frame>& out);
    // After bytes came: the frames they complete go, and a part held across a silence that they
    // do not complete soundly ends at that silence.
    void Settle(std::vector<Frame>& out);
    // Names a frame just made: its role, whether the framing found it sound, a pause inside it.
    void Mark(Frame& frame, FrameRole role, bool sound);

    static constexpr std::size_t kLongest = 256;
    Timing timing_;
    Carries carries_;
    FrameBuilder buffer_;
    // The buffer's size when a silence came while it was short of its length; 0 when none did.
    std::size_t heldAt_ = 0;
    ModbusTurn turn_;  // two-wire: the request that waits for its response
};

}  // namespace korvane
