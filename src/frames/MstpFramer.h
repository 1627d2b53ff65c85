#pragma once

#include <cstdint>

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// BACnet MS/TP frames: content decides. A frame begins with the preamble `55 FF`; a header whose
// CRC holds tells the frame's size, and the frame goes as soon as its last byte came (its data's
// CRC checked). Bytes before a preamble are a frame of their own, marked incomplete; a header
// whose CRC does not hold runs to the next preamble, and one that tells a length too long for
// its type is a frame of its own. A frame the line leaves unfinished for the silence given ends
// there, marked incomplete. Bytes 0xFF between frames are their pad, a frame of their own that is
// sound. MS/TP's stations are peers: a frame tells no direction.
class MstpFramer final : public Framer {
  public:
    explicit MstpFramer(std::int64_t silenceTicks) : silenceTicks_(silenceTicks) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    // The frames whole in a record go without passing through the buffer.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

  private:
    // Hands over what the buffer's bytes make sure of; at the end (`all`) everything.
    void Settle(bool all, std::vector<Frame>& out);
    // Where the next `55 FF` begins from `from` on; the buffer's size when none does.
    [[nodiscard]] std::size_t NextStart(std::size_t from) const;
    void Emit(std::size_t count, bool checkFailed, bool incomplete, std::vector<Frame>& out);
    // Names a frame just made: its findings.
    static void Mark(Frame& frame, bool checkFailed, bool incomplete);

    std::int64_t silenceTicks_;
    FrameBuilder buffer_;
    // The size of the frame the buffer begins, once its header was found sound; 0 before.
    std::size_t whole_ = 0;
    // The buffer begins with a header whose CRC does not hold: it runs to the next start.
    bool toNextStart_ = false;
};

}  // namespace korvane
