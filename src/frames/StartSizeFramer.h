#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>

#include "FrameBuilder.h"
#include "Framer.h"

namespace korvane {

// Link frames whose content decides (DNP3, BACnet MS/TP): a frame begins with two start bytes; a
// header whose CRC holds tells the frame's size, and the frame goes as soon as its last byte came
// (the rest of it checked). Bytes before a start are a frame of their own, marked incomplete; a
// header whose CRC does not hold runs to the next start, and one whose size cannot be is a frame
// of its own. A frame the line leaves unfinished for the silence given ends there, marked
// incomplete.
//
// `Link` tells the protocol's part: kFirst and kSecond (the start), kHeader (its size, with its
// CRC), kLongest (the longest frame), HeaderHolds(header), SizeOf(header) (the whole frame's
// size, none where the header tells no size a frame can have), Fails(frame) (a check after the
// header fails) and Name(frame) (what a frame just made tells of itself, as its direction).
template <typename Link>
class StartSizeFramer final : public Framer {
  public:
    explicit StartSizeFramer(std::int64_t silenceTicks) : silenceTicks_(silenceTicks) {}

    void Add(const StreamByte& byte, std::vector<Frame>& out) override {
        if (!buffer_.Empty() && byte.silenceTicks >= silenceTicks_) {
            Settle(true, out);
        }
        buffer_.Add(byte);
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        const std::size_t size = bytes.size();
        if (whole_ != 0 && size < whole_) {
            return;  // a sound header's frame, short of its size
        }
        // Bytes before a start, and a frame whose header is damaged, end only where a start comes
        // (or the buffer is full).
        const bool beginsStart =
            bytes[0] == Link::kFirst && (size < 2 || bytes[1] == Link::kSecond);
        if ((!beginsStart || toNextStart_) && size < Link::kLongest &&
            !(size >= 3 && bytes[size - 2] == Link::kFirst && bytes[size - 1] == Link::kSecond)) {
            return;
        }
        // A frame goes when its last byte came; a start waits for the bytes after it.
        if (size >= Link::kHeader || !beginsStart) {
            Settle(false, out);
        }
    }

    // The frames whole in a record go without passing through the buffer.
    void AddRun(const ByteRun& run, std::vector<Frame>& out) override {
        if (!buffer_.Empty() && run.from == 0 && run.silenceTicks >= silenceTicks_) {
            Settle(true, out);
        }
        std::uint32_t at = run.from;
        if (buffer_.Empty()) {
            while (run.count - at >= Link::kHeader && run.values[at] == Link::kFirst &&
                   run.values[at + 1] == Link::kSecond && Link::HeaderHolds(run.values + at)) {
                const std::optional<std::size_t> whole = Link::SizeOf(run.values + at);
                if (!whole || *whole > run.count - at) {
                    break;
                }
                const auto count = static_cast<std::uint32_t>(*whole);
                Frame& frame = out.emplace_back();
                FrameBuilder::FromRun(run, at, count, frame);
                Mark(frame, Link::Fails(std::span(run.values + at, *whole)), false);
                at += count;
            }
        }
        if (at < run.count) {
            buffer_.Add(run, at);
            Settle(false, out);
        }
    }

    void Silence(std::int64_t silence, std::vector<Frame>& out) override {
        if (silence >= silenceTicks_) {
            Settle(true, out);
        }
    }

    void Finish(std::vector<Frame>& out) override { Settle(true, out); }

    [[nodiscard]] std::int64_t PendingSince() const override { return buffer_.FirstTicks(); }

  private:
    // Where the next start begins from `from` on; the buffer's size when none does.
    [[nodiscard]] std::size_t NextStart(std::size_t from) const {
        const std::vector<std::uint8_t>& bytes = buffer_.Values();
        for (std::size_t at = from; at + 1 < bytes.size(); ++at) {
            if (bytes[at] == Link::kFirst && bytes[at + 1] == Link::kSecond) {
                return at;
            }
        }
        return bytes.size();
    }

    // Hands over what the buffer's bytes make sure of; at the end (`all`) everything.
    void Settle(bool all, std::vector<Frame>& out) {
        while (!buffer_.Empty()) {
            const std::vector<std::uint8_t>& bytes = buffer_.Values();
            const std::size_t size = bytes.size();
            if (size < 2 || bytes[0] != Link::kFirst || bytes[1] != Link::kSecond) {
                // Bytes that begin no frame, up to where one begins.
                const std::size_t start = NextStart(1);
                if (start < size || all || size >= Link::kLongest) {
                    Emit(std::min(start, Link::kLongest), false, true, out);
                    continue;
                }
                return;
            }
            if (size < Link::kHeader) {
                if (all) {
                    Emit(size, false, true, out);
                    continue;
                }
                return;
            }
            if (!Link::HeaderHolds(bytes.data())) {
                // A damaged header tells no size: the frame runs to the next start.
                const std::size_t start = NextStart(2);
                if (start < size || all || size >= Link::kLongest) {
                    Emit(std::min(start, Link::kLongest), true, false, out);
                    continue;
                }
                toNextStart_ = true;
                return;
            }
            const std::optional<std::size_t> whole = Link::SizeOf(bytes.data());
            if (!whole) {
                Emit(Link::kHeader, true, false, out);
                continue;
            }
            whole_ = *whole;
            if (size >= *whole) {
                Emit(*whole, Link::Fails(std::span(bytes.data(), *whole)), false, out);
                continue;
            }
            if (all) {
                Emit(size, false, true, out);
                continue;
            }
            return;
        }
    }

    void Emit(std::size_t count, bool checkFailed, bool incomplete, std::vector<Frame>& out) {
        whole_ = 0;
        toNextStart_ = false;
        Mark(out.emplace_back(buffer_.Take(count)), checkFailed, incomplete);
    }

    static void Mark(Frame& frame, bool checkFailed, bool incomplete) {
        frame.pauseTicks = 0;
        frame.checkFailed = checkFailed;
        frame.incomplete = incomplete;
        Link::Name(frame);
    }

    std::int64_t silenceTicks_;
    FrameBuilder buffer_;
    // The size of the frame the buffer begins, once its header was found sound; 0 before.
    std::size_t whole_ = 0;
    // The buffer begins with a header whose CRC does not hold: it runs to the next start.
    bool toNextStart_ = false;
};

}  // namespace korvane
