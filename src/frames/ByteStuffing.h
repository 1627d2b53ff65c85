#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace korvane {

// The byte stuffings that let a frame's own bytes never be its delimiter: SLIP (frames end at C0;
// DB DC stands for C0, DB DD for DB), COBS (frames end at 00; each code byte n says n - 1 bytes
// follow before a 00, none after 0xFF) and HDLC's asynchronous framing (7E flags around a frame;
// 7D says the byte after it has bit 5 flipped).
enum class Stuffing : std::uint8_t { None, Slip, Cobs, Hdlc };

namespace byteStuffing {

// The byte that delimits frames.
[[nodiscard]] std::uint8_t Delimiter(Stuffing stuffing);

// The bytes of one frame between its delimiters (none of them included), unstuffed, appended
// to `out`. Where an escape or a code byte is damaged, the offset in `stuffed` of the byte that
// is wrong (the bytes before it are in `out`, and those after as they came); none for sound ones.
[[nodiscard]] std::optional<std::size_t> Unstuff(Stuffing stuffing,
                                                 std::span<const std::uint8_t> stuffed,
                                                 std::vector<std::uint8_t>& out);

}  // namespace byteStuffing

}  // namespace korvane
