#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Frame.h"

namespace korvane {

// Whose turn it is on a two-wire Modbus line that one port hears: after a request to a unit
// (not a broadcast) a frame of that unit and function within the response timeout answers it;
// any other frame, or the answer, ends the wait.
class ModbusTurn {
  public:
    explicit ModbusTurn(std::int64_t responseTimeoutTicks)
        : responseTimeoutTicks_(responseTimeoutTicks) {}

    // Whether a frame whose first `count` bytes (address, function, ...) are `bytes` and whose
    // first byte came at `firstTicks` would answer the request that waits.
    [[nodiscard]] bool Answers(const std::uint8_t* bytes, std::size_t count,
                               std::int64_t firstTicks) const {
        return awaited_ && count >= 2 && bytes[0] == awaited_->unit &&
               (bytes[1] & 0x7F) == awaited_->function &&
               firstTicks - awaited_->lastTicks <= responseTimeoutTicks_;
    }
    // A frame of `role` went: a request waits for its answer, anything else ends the wait.
    void After(FrameRole role, const std::uint8_t* bytes, std::size_t count,
               std::int64_t lastTicks) {
        if (count < 2) {
            return;
        }
        if (role == FrameRole::Request && bytes[0] != 0) {
            awaited_ = Awaited{bytes[0], static_cast<std::uint8_t>(bytes[1] & 0x7F), lastTicks};
        } else {
            awaited_.reset();  // answered, or a broadcast, which no unit answers
        }
    }

  private:
    struct Awaited {
        std::uint8_t unit = 0;
        std::uint8_t function = 0;
        std::int64_t lastTicks = 0;  // when the request ended
    };
    std::int64_t responseTimeoutTicks_;
    std::optional<Awaited> awaited_;
};

}  // namespace korvane
