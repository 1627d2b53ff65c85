#pragma once

#include <cstdint>
#include <map>
#include <optional>

namespace korvane {

// Which records lie within the windows around triggers: from `pre` before a trigger to `post`
// after it (both ends belong to it). Windows that overlap join into one. Asked about records in
// the order of their time, it forgets windows that end before the record asked about, so that
// what it holds stays small however long it runs.
class TriggerWindows {
  public:
    enum class Fate { Keep, Drop, Open };

    TriggerWindows(std::int64_t preTicks, std::int64_t postTicks);

    // A trigger at `ticks` (they may come in any order: a frame's trigger is known late).
    void Add(std::int64_t ticks);
    // The fate of a record stamped `ticks`: Keep inside a window; Drop when no trigger that
    // could still come (none before `known`, or none at all when `known` is nullopt) can make a
    // window reach it; Open while one could.
    [[nodiscard]] Fate FateOf(std::int64_t ticks, std::optional<std::int64_t> known);
    // The windows held (joined).
    [[nodiscard]] std::size_t Windows() const { return windows_.size(); }

  private:
    std::int64_t pre_;
    std::int64_t post_;
    std::map<std::int64_t, std::int64_t> windows_;  // first tick to last tick, apart
};

}  // namespace korvane
