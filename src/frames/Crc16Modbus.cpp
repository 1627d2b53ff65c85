/*
 * Computes the Modbus CRC with tables built at compile time and checks the CRC that ends a frame.
 * The main loop takes four bytes a step, then a pair and a single byte finish what is left.
 */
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

// Four bytes a step: table k gives the CRC after a byte `x` followed by k zero bytes, so that
// the four bytes' lookups do not wait on each other.
using Table = std::array<std::uint16_t, 256>;

// Feeds one more zero byte to each entry of `before`, so applying it again gives the next table.
constexpr Table After(const Table& before) {
    Table table{};
    for (unsigned byte = 0; byte < 256; ++byte) {
        table[byte] = static_cast<std::uint16_t>((before[byte] >> 8) ^ kTable[before[byte] & 0xFF]);
    }
    return table;
}

constexpr Table kTable1 = After(kTable);
constexpr Table kTable2 = After(kTable1);
constexpr Table kTable3 = After(kTable2);

}  // namespace

std::uint16_t Crc16Modbus(const std::uint8_t* bytes, std::size_t count) {
    std::uint32_t crc = 0xFFFF;
    std::size_t i = 0;
    // The running CRC covers 16 bits, so it mixes into the first two bytes only. The first byte
    // has three after it and therefore uses kTable3, the last one kTable.
    for (; i + 4 <= count; i += 4) {
        crc ^= static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8);
        crc =
            kTable3[crc & 0xFF] ^ kTable2[crc >> 8] ^ kTable1[bytes[i + 2]] ^ kTable[bytes[i + 3]];
    }
    // At most three bytes are left: of 7, the loop took four, this takes two and the step below
    // one.
    if (i + 2 <= count) {
        crc ^= static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8);
        crc = kTable1[crc & 0xFF] ^ kTable[crc >> 8];
        i += 2;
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
    // The CRC is compared low byte first: 0x1234 must end the frame as 34 12.
    const std::uint16_t crc = Crc16Modbus(bytes, count - 2);
    return bytes[count - 2] == (crc & 0xFF) && bytes[count - 1] == (crc >> 8);
}

}  // namespace korvane
