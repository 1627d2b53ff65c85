#pragma once

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// Text lines: a frame ends after CR, LF or CR LF (the LF right after a CR belongs to its line).
class LineFramer final : public Framer {
  public:
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return current_.FirstTicks(); }

  private:
    FrameBuilder current_;
    bool afterCr_ = false;  // the current line ended with CR: an LF may still follow
};

}  // namespace korvane
