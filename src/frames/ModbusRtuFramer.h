#pragma once

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// Modbus RTU: content decides where it can, silence is a hint. A frame's length follows from its
// function code (and byte count), and the CRC confirms it: two frames that arrive in one record
// are told apart without a gap. Where the CRC does not hold, the frame ends at the next silence of
// 3.5 character times, or where a sound frame begins (CRC hunting) when the adapter delivered the
// bytes without a gap.
class ModbusRtuFramer final : public Framer {
  public:
    // What the port carries: the master's requests, the units' responses, or both (a two-wire
    // line heard by one port, where the turn and the content tell them apart).
    enum class Carries { Requests, Responses, Both };

    ModbusRtuFramer(std::int64_t gapTicks, Carries carries)
        : gapTicks_(gapTicks), carries_(carries) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    // A port that carries only requests or only responses takes a record's bytes at once.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

    // A frame's whole length from its first bytes: 0 while more bytes are needed to tell, -1 for
    // a function the table does not know.
    [[nodiscard]] static int RequestLength(const std::uint8_t* bytes, std::size_t count);
    [[nodiscard]] static int ResponseLength(const std::uint8_t* bytes, std::size_t count);

  private:
    // Cuts what the buffer holds into frames. After a silence only a frame that its own length
    // says is still short stays (a USB adapter may deliver one frame in two batches with a pause
    // between); at the end nothing stays.
    enum class Until { MoreBytes, Silence, End };
    void Resolve(Until until, std::vector<Frame>& out);
    // The length the buffer's first bytes announce, or -1 when they announce none.
    [[nodiscard]] int AnnouncedLength() const;
    // A sound frame at `start` of the buffer: its length and role, or 0.
    [[nodiscard]] std::size_t SoundFrameAt(std::size_t start, FrameRole& role) const;
    [[nodiscard]] std::size_t SoundFrameIn(const std::uint8_t* bytes, std::size_t count,
                                           FrameRole& role) const;
    // The buffer's first `count` bytes as a frame.
    void Emit(std::size_t count, FrameRole role, bool sound, std::vector<Frame>& out);
    // Names a frame just made: its role, and whether the framing found it sound.
    void Mark(Frame& frame, FrameRole role, bool sound);

    static constexpr std::size_t kLongest = 256;
    std::int64_t gapTicks_;
    Carries carries_;
    FrameBuilder buffer_;
    bool expectResponse_ = false;  // two-wire: the turn after a request
};

}  // namespace korvane
