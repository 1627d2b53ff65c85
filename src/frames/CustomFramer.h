#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "CustomFraming.h"
#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// Frames of a framing its user describes. A stuffed frame runs from its delimiters to the next
// delimiter after its content. Otherwise a frame begins at its start bytes (bytes before them are
// a frame of their own, marked incomplete) and ends where its length field's size, or its end
// bytes (and a check after them), or the next start bytes say, or at the silence described. A
// frame that the silence (or the stream's end) leaves short of what its fields say is marked
// incomplete; a whole one is checked by its check.
class CustomFramer final : public Framer {
  public:
    // `silenceTicks`: the silence that ends a frame (INT64_MAX for none).
    CustomFramer(std::shared_ptr<const CustomFraming> framing, std::int64_t silenceTicks);
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

  private:
    // Hands over what the buffer's bytes make sure of; at a silence or the end (`all`)
    // everything.
    void Settle(bool all, std::vector<Frame>& out);
    void SettleStuffed(bool all, std::vector<Frame>& out);
    // Where `pattern` begins in the buffer from `from` on; the buffer's size where it does not.
    [[nodiscard]] std::size_t Find(const std::vector<std::uint8_t>& pattern,
                                   std::size_t from) const;
    // The buffer's first `count` bytes as a frame: checked by the description, or marked
    // incomplete (or cut) without.
    void Emit(std::size_t count, bool incomplete, std::vector<Frame>& out);

    std::shared_ptr<const CustomFraming> framing_;
    std::int64_t silenceTicks_;
    FrameBuilder buffer_;
    // Bytes of the buffer already searched for what ends its frame (the search goes on there).
    std::size_t searched_ = 0;
    std::vector<std::uint8_t> scratch_;  // a stuffed frame's content
};

}  // namespace korvane
