/*
 * Computes the CRC with four lookup tables built at compile time from the catalogue's parameters,
 * and compares a frame's last two bytes with it. The main loop takes four bytes a step, and the
 * one to three bytes left over go through a two-byte and a one-byte step.
 */
#include "Crc16Modbus.h"

#include <array>

#include "CheckCatalogue.h"

namespace korvane {

namespace {

constexpr const CheckParameters& kModbus = checkCatalogue::kCrc16Modbus;
static_assert(kModbus.width == 16 && kModbus.reflectIn && kModbus.reflectOut &&
                  kModbus.finalXor == 0,
              "the steps below take a reflected 16-bit CRC without a final XOR");

// The catalogue's table of CRC-16/MODBUS, in 16 bits.
constexpr std::array<std::uint16_t, 256> MakeTable() {
    const std::array<std::uint32_t, 256> wide = CrcTable(kModbus);
    std::array<std::uint16_t, 256> table{};
    for (std::size_t byte = 0; byte < 256; ++byte) {
        // Narrowing loses nothing: the values of a 16-bit CRC's table fit in 16 bits.
        table[byte] = static_cast<std::uint16_t>(wide[byte]);
    }
    return table;
}

constexpr std::array<std::uint16_t, 256> kTable = MakeTable();

// Four bytes a step: table k gives the CRC after a byte `x` followed by k zero bytes, so that
// the four bytes' lookups do not wait on each other.
using Table = std::array<std::uint16_t, 256>;

// Feeds one more zero byte to every entry of `before`: the usual one-byte step with nothing to XOR
// in.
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
    std::uint32_t crc = Reflected(kModbus.initial, 16);
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        // The first two bytes meet the register, low byte first. The first has three bytes after
        // it in this step, hence kTable3; the fourth has none, hence kTable. The register stays
        // within 16 bits, so crc >> 8 is a valid index.
        crc ^= static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8);
        crc =
            kTable3[crc & 0xFF] ^ kTable2[crc >> 8] ^ kTable1[bytes[i + 2]] ^ kTable[bytes[i + 3]];
    }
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
    // For 01 03 00 00 00 0A C5 CD the CRC of the first six bytes is 0xCDC5, so C5 must come first
    // and CD last.
    const std::uint16_t crc = Crc16Modbus(bytes, count - 2);
    return bytes[count - 2] == (crc & 0xFF) && bytes[count - 1] == (crc >> 8);
}

}  // namespace korvane
