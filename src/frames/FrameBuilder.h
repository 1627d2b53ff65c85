#pragma once

#include <vector>

#include "Frame.h"
#include "Framer.h"

namespace korvane {

// The frame a framer is filling: its bytes and where and when they came from.
class FrameBuilder {
  public:
    [[nodiscard]] bool Empty() const { return bytes_.empty(); }
    [[nodiscard]] std::size_t Size() const { return bytes_.size(); }
    [[nodiscard]] std::int64_t FirstTicks() const {
        return bytes_.empty() ? Framer::kNothingPending : bytes_.front().ticks;
    }
    [[nodiscard]] const std::vector<StreamByte>& Bytes() const { return bytes_; }
    void Add(const StreamByte& byte) { bytes_.push_back(byte); }
    // The first `count` bytes as a frame (they leave the builder).
    [[nodiscard]] Frame Take(std::size_t count);
    [[nodiscard]] Frame TakeAll() { return Take(bytes_.size()); }

  private:
    std::vector<StreamByte> bytes_;
};

}  // namespace korvane
