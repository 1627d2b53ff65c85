#include "Crc16Modbus.h"

#include <array>

namespace korvane {

namespace {

constexpr std::array<std::uint16_t, 256> MakeTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        std::uint16_t crc = static_cast<std::uint16_t>(byte);
        for (int bit = 0; bit < 8; ++bit) {
            crc = (crc & 1) != 0 ? static_cast<std::uint16_t>((crc >> 1) ^ 0xA001)
                                 : static_cast<std::uint16_t>(crc >> 1);
        }
        table[byte] = crc;
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

// Two bytes a step: the CRC after a byte `x` followed by a zero byte, so that the two bytes'
// lookups do not wait on each other.
constexpr std::array<std::uint16_t, 256> MakePairTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<std::uint16_t>((kTable[byte] >> 8) ^ kTable[kTable[byte] & 0xFF]);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kPairTable = MakePairTable();

}  // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFF;
    std::size_t i = 0;
    for (; i + 2 <= count; i += 2) {
        crc ^= static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8);
        crc = kPairTable[crc & 0xFF] ^ kTable[crc >> 8];
    }
    if (i < count) {
        crc = (crc >> 8) ^ kTable[(crc ^ bytes[i]) & 0xFF];
    }
    return static_cast<std::uint16_t>(crc);
}

bool HasGoodCrc(const std::uint8_t* bytes, std::size_t count) {
    if (count < 4) {
        return false;
    }
    const std::uint16_t crc = Crc16Modbus(bytes, count - 2);
    return bytes[count - 2] == (crc & 0xFF) && bytes[count - 1] == (crc >> 8);
}

}  // namespace korvane
