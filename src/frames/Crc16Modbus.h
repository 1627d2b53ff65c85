#pragma once

#include <cstddef>
#include <cstdint>

namespace korvane {

// CRC-16/MODBUS (the catalogue's, four bytes a step); sent low byte first.
[[nodiscard]] std::uint16_t Crc16Modbus(const std::uint8_t* bytes, std::size_t count);

// Whether the last two of `count` bytes are the CRC of the ones before (count >= 4).
[[nodiscard]] bool HasGoodCrc(const std::uint8_t* bytes, std::size_t count);

}  // namespace korvane
