/*
 * Turns a WallClock into a fixed block and back; Encode and Read share one field order, so they
 * must change together.
 */
#include "WallClockTrailer.h"

#include <cstring>

#include "ByteReader.h"
#include "ByteWriter.h"

namespace korvane::wallClockTrailer {

namespace {
constexpr char kMagic[] = "KORVWALL";
// Without the literal's terminating zero this is 8, which puts the version at offset 8, the
// nanoseconds at 10 and the ticks at 18.
constexpr std::size_t kMagicSize = sizeof kMagic - 1;
constexpr std::uint16_t kVersion = 1;
}  // namespace

std::array<std::uint8_t, kSize> Encode(const WallClock& clock) {
    std::array<std::uint8_t, kSize> block{};
    std::memcpy(block.data(), kMagic, kMagicSize);
    auto little = [&](std::size_t at, std::uint64_t value, int width) {
        for (int i = 0; i < width; ++i) {
            block[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
        }
    };
    little(kMagicSize, kVersion, 2);
    little(kMagicSize + 2, static_cast<std::uint64_t>(clock.unixNanoseconds), 8);
    little(kMagicSize + 10, static_cast<std::uint64_t>(clock.ticks), 8);
    return block;
}

void Write(ByteWriter& out, const WallClock& clock) {
    const auto block = Encode(clock);
    out.Bytes(block.data(), block.size());
}

std::optional<WallClock> Read(ByteReader& in) {
    // Any other number of remaining bytes, longer or shorter, is refused before the first read, so
    // the reads below cannot run short.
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
