#pragma once

#include <cstdint>
#include <vector>

#include "Frame.h"
#include "Framer.h"

namespace korvane {

// The frame a framer is filling: its bytes and where and when they came from. The bytes of one
// record share their record, line errors and the silence before them (one run each), so that a
// byte costs its value and its time only.
class FrameBuilder {
  public:
    [[nodiscard]] bool Empty() const { return values_.empty(); }
    [[nodiscard]] std::size_t Size() const { return values_.size(); }
    [[nodiscard]] std::int64_t FirstTicks() const {
        return runs_.empty() ? Framer::kNothingPending : runs_.front().Ticks(0);
    }
    // The bytes' values, in order.
    [[nodiscard]] const std::vector<std::uint8_t>& Values() const { return values_; }
    void Add(const StreamByte& byte);
    // The run's bytes from `from` on (bytes before it went into frames of their own).
    void Add(const ByteRun& run, std::uint32_t from = 0);
    // The `count` bytes of `run` from `at` as `frame` (a new one), as Take would make it had they
    // been added.
    static void FromRun(const ByteRun& run, std::uint32_t at, std::uint32_t count, Frame& frame);
    // The first `count` bytes as a frame (they leave the builder); its pauseTicks is the
    // longest silence between two of them.
    [[nodiscard]] Frame Take(std::size_t count);
    [[nodiscard]] Frame TakeAll() { return Take(values_.size()); }

  private:
    // Bytes that came one after the other from one record.
    struct Run {
        std::size_t start = 0;  // the index of its first byte
        std::uint64_t record = 0;
        std::uint32_t offset = 0;  // of its first byte in the record
        std::uint32_t lineErrors = 0;
        std::int64_t silenceTicks = 0;  // before its first byte
        ByteTimes times;                // of the record's bytes

        // When its byte `index` (from its first) arrived.
        [[nodiscard]] std::int64_t Ticks(std::size_t index) const {
            return times.At(offset + static_cast<std::uint32_t>(index));
        }
    };
    std::vector<std::uint8_t> values_;
    std::vector<Run> runs_;  // a byte's time is its run's: no time is kept per byte
};

}  // namespace korvane
