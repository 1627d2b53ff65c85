#pragma once

#include <cstddef>
#include <cstdint>

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// Link frames of format FT 1.2 (IEC 60870-5-101 and -103): content decides. `E5` is a frame of
// one byte; `10` begins a fixed frame of control, link address, checksum and `16`; `68 L L 68`
// a variable frame of L bytes (control, link address, ASDU) and its checksum and `16`. A frame
// goes as soon as its last byte came, its checksum and end checked. Bytes that begin no frame
// run to the next start and are a frame of their own, marked incomplete, as is a variable
// frame's header whose two lengths or starts differ (marked bad). A frame the line leaves
// unfinished for the silence given ends there, marked incomplete. A primary frame is a request,
// a secondary one (and `E5`) a response.
class Ft12Framer final : public Framer {
  public:
    // `addressSize`: bytes of the link address, 1 or 2.
    Ft12Framer(std::int64_t silenceTicks, int addressSize)
        : silenceTicks_(silenceTicks), addressSize_(addressSize == 2 ? 2 : 1) {}
    void Add(const StreamByte& byte, std::vector<Frame>& out) override;
    // The frames whole in a record go without passing through the buffer.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override;
    void Silence(std::int64_t silence, std::vector<Frame>& out) override;
    void Finish(std::vector<Frame>& out) override;
    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

    static constexpr std::size_t kLongest = 255 + 6;

  private:
    // What the `size` bytes at `bytes` begin with.
    struct Start {
        std::size_t whole = 0;  // the frame's size, once its header tells it; 0 before
        bool damaged = false;   // a variable frame's header whose lengths or starts differ
        bool start = false;     // the first byte begins a frame
    };
    [[nodiscard]] Start StartOf(const std::uint8_t* bytes, std::size_t size) const;
    // Whether the whole frame at `bytes` (of the size its header tells) has a checksum that
    // holds and its end.
    [[nodiscard]] bool Holds(const std::uint8_t* bytes, std::size_t whole) const;
    // Hands over what the buffer's bytes make sure of; at the end (`all`) everything.
    void Settle(bool all, std::vector<Frame>& out);
    // Where the next start byte is from `from` on; the buffer's size when none is.
    [[nodiscard]] std::size_t NextStart(std::size_t from) const;
    void Emit(std::size_t count, bool checkFailed, bool incomplete, std::vector<Frame>& out);
    // Names a frame just made: its findings and its role.
    void Mark(Frame& frame, bool checkFailed, bool incomplete) const;

    std::int64_t silenceTicks_;
    int addressSize_;
    FrameBuilder buffer_;
};

}  // namespace korvane
