#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace korvane {

// What the timeline colours a box by: one category per box, the worst its status tells.
enum class BoxCategory : std::uint8_t { Sound, Exception, CheckBad, NoResponse, LineError, Other };

inline constexpr std::size_t kBoxCategoryCount = 6;

// The category of a frame's frameStatus bits (a record without a protocol: kLineError or 0).
[[nodiscard]] BoxCategory CategoryOfStatus(std::uint32_t status);

// The worst category of which `counts` (by category) has any: Sound when it has none else.
[[nodiscard]] BoxCategory WorstCategory(const std::array<std::uint64_t, kBoxCategoryCount>& counts);

// "sound", "exception", "CRC bad", "no response", "line error", "other".
[[nodiscard]] std::string_view CategoryName(BoxCategory category);

}  // namespace korvane
