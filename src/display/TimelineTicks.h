#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace korvane {

// What the timeline marks with a tick on a lane rather than a box.
enum class TickKind : std::uint8_t { LineError, ModemChange, Mark };

inline constexpr std::size_t kTickKindCount = 3;

// One tick: when, and the record it comes from.
struct TimelineTick {
    std::int64_t ticks = 0;
    std::uint64_t record = 0;
};

// The ticks of one lane, by kind, each kind in time order (one that comes earlier than the
// latest is put at the latest's time).
class TimelineTicks {
  public:
    // Throws std::bad_alloc, nothing added.
    void Add(TickKind kind, std::int64_t ticks, std::uint64_t record);

    [[nodiscard]] const std::vector<TimelineTick>& Of(TickKind kind) const {
        return ticks_[static_cast<std::size_t>(kind)];
    }
    // The first tick of `kind` at or after `ticks` (Of(kind).size() when none is).
    [[nodiscard]] std::size_t FirstAtOrAfter(TickKind kind, std::int64_t ticks) const;

  private:
    std::array<std::vector<TimelineTick>, kTickKindCount> ticks_;
};

}  // namespace korvane
