#pragma once

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// Any binary protocol: a frame ends where the line falls silent for at least the gap.
class SilenceFramer final : public Framer {
  public:
    explicit SilenceFramer(std::int64_t gapTicks) : gapTicks_(gapTicks) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return current_.FirstTicks(); }

  private:
    std::int64_t gapTicks_;
    FrameBuilder current_;
};

}  // namespace korvane
