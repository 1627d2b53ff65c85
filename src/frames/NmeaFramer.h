#pragma once

#include <span>

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// NMEA 0183: a sentence runs from `$` or `!` to its LF (after `*hh` CR). A sentence's checksum
// (the XOR of the bytes between the start and `*`) is checked; bytes outside sentences, and a
// sentence cut off by the next one, are frames that are marked incomplete.
class NmeaFramer final : public Framer {
  public:
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return current_.FirstTicks(); }

    // The sentence's checksum (from `$`/`!` to its end): -1 when it has none, 0 when it is
    // wrong, 1 when it holds.
    [[nodiscard]] static int ChecksumState(std::span<const std::uint8_t> sentence);

  private:
    void Emit(bool incomplete, std::vector<Frame>& out);

    static constexpr std::size_t kLongest = 256;
    FrameBuilder current_;
    bool inSentence_ = false;
};

}  // namespace korvane
