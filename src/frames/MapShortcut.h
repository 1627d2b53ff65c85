#pragma once

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace korvane {

// The entries of a map looked up most, found by a short search along them before the map's own:
// a capture has a few ports and a few functions, met in turn frame after frame. The map's nodes
// stay where they are, so the shortcut holds their addresses; it follows the map when both move.
template <typename Key, typename Value>
class MapShortcut {
  public:
    // The map's entry for `key`, made when there is none.
    [[nodiscard]] Value& At(std::map<Key, Value>& map, const Key& key) {
        for (const auto& [known, value] : entries_) {
            if (known == key) {
                return *value;
            }
        }
        Value& value = map[key];
        if (entries_.size() < kMost) {
            entries_.emplace_back(key, &value);
        }
        return value;
    }
    void Clear() { entries_.clear(); }

  private:
    static constexpr std::size_t kMost = 16;
    std::vector<std::pair<Key, Value*>> entries_;
};

}  // namespace korvane
