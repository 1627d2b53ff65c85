#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "WallClock.h"

namespace korvane {

class ByteReader;
class ByteWriter;

// The wall-clock start of a capture, kept in a block after a complete file's last record: a
// reader of the format that knows nothing of it stops at the last record and never reaches it.
// 26 bytes: the ASCII magic "KORVWALL", u16 version (1), i64 nanoseconds since 1970-01-01 UTC,
// i64 the tick counter's value at that moment.
namespace wallClockTrailer {

inline constexpr std::uint64_t kSize = 26;

[[nodiscard]] std::array<std::uint8_t, kSize> Encode(const WallClock& clock);
void Write(ByteWriter& out, const WallClock& clock);
// Reads the block when the bytes after the last record are one; nullopt (nothing read) when they
// are anything else, so that a file with other bytes there still opens without a start time.
[[nodiscard]] std::optional<WallClock> Read(ByteReader& in);

}  // namespace wallClockTrailer
}  // namespace korvane
