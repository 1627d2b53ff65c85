#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <utility>

#include "AnalysedFrame.h"
#include "LineSettings.h"

namespace korvane {

// How full each channel's line was, second by second: the time its frames' bytes took on the
// line at its settings (bytes x character bits / speed, CharacterTicks), the frames and the
// frames with errors on the line. A frame's line time begins at its first byte and is shared
// between the seconds it spans, so that no second holds more than it can; its frame and its
// error count in the second of its first byte. Seconds count from `origin` (the capture's first
// record), those before it negative; a second with nothing on a channel is not kept.
class LineLoad {
  public:
    struct Second {
        std::int64_t busyTicks = 0;
        std::uint64_t frames = 0;
        // Frames with a line error among their bytes, a check that does not hold, or bytes that
        // make no whole frame.
        std::uint64_t errors = 0;
    };
    static constexpr std::uint32_t kErrors =
        frameStatus::kLineError | frameStatus::kCheckBad | frameStatus::kIncomplete;

    // `lines`: Channel 1's and Channel 2's line settings; `frequency` ticks a second.
    LineLoad(std::int64_t origin, std::int64_t frequency, const std::array<LineSettings, 2>& lines);

    void Add(const AnalysedFrame& row);

    // The seconds of channel 0 (Channel 1) or 1, by number from the origin.
    [[nodiscard]] const std::map<std::int64_t, Second>& Seconds(int channel) const {
        return channels_[channel == 1 ? 1 : 0].seconds;
    }
    // The share of the line's capacity a second used, from 0 (idle) to 1 (full).
    [[nodiscard]] double Share(const Second& second) const {
        return frequency_ > 0
                   ? static_cast<double>(second.busyTicks) / static_cast<double>(frequency_)
                   : 0.0;
    }

  private:
    struct Channel {
        Channel() = default;
        // A copy or a move starts without the hint, which points into the map it came from.
        Channel(const Channel& other)
            : characterTicks(other.characterTicks), seconds(other.seconds) {}
        Channel(Channel&& other) noexcept
            : characterTicks(other.characterTicks), seconds(std::move(other.seconds)) {
            other.seconds.clear();
            other.last = other.seconds.end();
        }
        Channel& operator=(const Channel& other) {
            characterTicks = other.characterTicks;
            seconds = other.seconds;
            last = seconds.end();
            return *this;
        }
        Channel& operator=(Channel&& other) noexcept {
            characterTicks = other.characterTicks;
            seconds = std::move(other.seconds);
            last = seconds.end();
            other.seconds.clear();
            other.last = other.seconds.end();
            return *this;
        }
        ~Channel() = default;

        std::int64_t characterTicks = 0;
        std::map<std::int64_t, Second> seconds;
        // The second last used: frames come in the order of their first bytes, so that the
        // next one is nearly always this one or the one after.
        std::map<std::int64_t, Second>::iterator last = seconds.end();
    };
    Second& At(Channel& channel, std::int64_t second);

    std::int64_t origin_;
    std::int64_t frequency_;
    std::array<Channel, 2> channels_;
};

}  // namespace korvane
