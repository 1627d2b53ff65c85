#include "WallClockTrailer.h"

#include <cstring>

#include "ByteReader.h"
#include "ByteWriter.h"

namespace korvane::wallClockTrailer {

namespace {
constexpr char kMagic[] = "KORVWALL";
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::uint16_t kVersion = 1;
}  // namespace

void Write(ByteWriter& out, const WallClock& clock) {
    out.Bytes(reinterpret_cast<const std::uint8_t*>(kMagic), kMagicSize);
    out.U16(kVersion);
    out.I64(clock.unixNanoseconds);
    out.I64(clock.ticks);
}

std::optional<WallClock> Read(ByteReader& in) {
    if (in.Remaining() != kSize) {
        return std::nullopt;
    }
    const std::uint8_t* magic = in.Bytes(kMagicSize);
    if (std::memcmp(magic, kMagic, kMagicSize) != 0 || in.U16() != kVersion) {
        return std::nullopt;
    }
    WallClock clock;
    clock.unixNanoseconds = in.I64();
    clock.ticks = in.I64();
    return clock;
}

}  // namespace korvane::wallClockTrailer
