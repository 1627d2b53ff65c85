#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "Frame.h"

namespace korvane {

// When each byte of a record arrived, estimated: a record is stamped when its bytes were read, so
// byte i of n arrived (n - 1 - i) character times before the stamp; and bytes of one port arrive
// one after the other, never before the one before, so at least i ticks after the first, which
// comes no earlier than the port's byte before.
struct ByteTimes {
    std::int64_t estimated = 0;  // of the first byte, from the stamp alone
    std::int64_t first = 0;      // of the first byte, no earlier than the port's byte before
    std::int64_t character = 0;  // ticks a character takes

    [[nodiscard]] std::int64_t At(std::uint32_t index) const {
        const auto i = static_cast<std::int64_t>(index);
        return std::max(estimated + i * character, first + i);
    }
};

// One received byte of a port's stream, with when it arrived and the silence on the line before
// it.
struct StreamByte {
    std::uint8_t value = 0;
    ByteTimes times;                 // of its record's bytes: it arrived at times.At(offset)
    std::int64_t silenceTicks = -1;  // negative for the port's first byte
    std::uint64_t record = 0;
    std::uint32_t offset = 0;  // in its record
    std::uint32_t lineErrors = 0;
};

// The bytes of one record in a port's stream: their values and when each arrived, and the
// silence before the first (inside a record there is none). A long record comes a slice at a
// time: the bytes from `from` to `count` are the slice's, those before came in earlier slices.
struct ByteRun {
    const std::uint8_t* values = nullptr;  // the record's first byte
    ByteTimes times;
    std::uint32_t from = 0;
    std::uint32_t count = 0;
    std::int64_t silenceTicks = -1;  // before the first byte; negative for the port's first byte
    std::uint64_t record = 0;
    std::uint32_t lineErrors = 0;

    [[nodiscard]] StreamByte Byte(std::uint32_t index) const {
        return {values[index], times, index == 0 ? silenceTicks : 0, record, index, lineErrors};
    }
};

// Cuts one port's byte stream into frames by a protocol's rules. Bytes come one at a time, in
// order; a framer hands over every frame it is sure of and keeps the rest until more bytes (or
// the end of the stream) tell. One framer per port and protocol.
class Framer {
  public:
    virtual ~Framer() = default;
    // The next byte; frames it completes go to `out`.
    virtual void Add(const StreamByte& byte, std::vector<Frame>& out) = 0;
    // The next record's bytes, as if they came one at a time; a framer that can take them at
    // once does.
    virtual void AddRun(const ByteRun& run, std::vector<Frame>& out) {
        for (std::uint32_t index = run.from; index < run.count; ++index) {
            Add(run.Byte(index), out);
        }
    }
    // The line has been silent for `silence` ticks since the last byte (the end of the capture,
    // or a live capture that has seen nothing for a while): frames that this ends go to `out`.
    virtual void Silence(std::int64_t silence, std::vector<Frame>& out) = 0;
    // The stream ends: whatever is kept goes to `out`.
    virtual void Finish(std::vector<Frame>& out) = 0;
    // When the first byte that no frame has taken yet arrived; none while every byte is taken.
    [[nodiscard]] virtual std::int64_t PendingSince() const = 0;
    static constexpr std::int64_t kNothingPending = INT64_MAX;
};

}  // namespace korvane
