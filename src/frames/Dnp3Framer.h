#pragma once

#include <cstdint>

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// DNP3 link frames: content decides. A frame begins with `05 64`; a header whose CRC holds tells
// the frame's size, and the frame goes as soon as its last byte came (its blocks' CRCs checked).
// Bytes before a start are a frame of their own, marked incomplete; a header whose CRC does not
// hold runs to the next start. A frame the line leaves unfinished for the silence given ends
// there, marked incomplete. Which way a frame went is its control's direction bit.
class Dnp3Framer final : public Framer {
  public:
    explicit Dnp3Framer(std::int64_t silenceTicks) : silenceTicks_(silenceTicks) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    // The frames whole in a record go without passing through the buffer.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

  private:
    // Hands over what the buffer's bytes make sure of; at the end (`all`) everything.
    void Settle(bool all, std::vector<Frame>& out);
    // Where the next `05 64` begins from `from` on; the buffer's size when none does.
    [[nodiscard]] std::size_t NextStart(std::size_t from) const;
    void Emit(std::size_t count, bool checkFailed, bool incomplete, std::vector<Frame>& out);
    // Names a frame just made: its findings and its direction.
    static void Mark(Frame& frame, bool checkFailed, bool incomplete);

    std::int64_t silenceTicks_;
    FrameBuilder buffer_;
    // The size of the frame the buffer begins, once its header was found sound; 0 before.
    std::size_t whole_ = 0;
    // The buffer begins with a header whose CRC does not hold: it runs to the next start.
    bool toNextStart_ = false;
};

}  // namespace korvane
