/*
 * Computes check values from parameters, with the tables prepared once in the constructor. Compute
 * sends reflected 16-bit CRCs to a loop that takes four bytes a step, and handles sums, XOR and
 * the other CRCs itself. HoldsLowFirst compares a received check with that result. No state is
 * kept between calls, so each call covers a whole run of bytes.
 */
#include "CheckCalculator.h"

#include "CheckCatalogue.h"

namespace korvane {

CheckCalculator::CheckCalculator(const CheckParameters& parameters) : parameters_(parameters) {
    const CheckParameters& modbus = checkCatalogue::kCrc16Modbus;
    // The name is left out of the comparison, so the same parameters under another name are
    // recognised too.
    modbus_ = parameters_.kind == modbus.kind && parameters_.width == modbus.width &&
              parameters_.polynomial == modbus.polynomial &&
              parameters_.initial == modbus.initial && parameters_.reflectIn == modbus.reflectIn &&
              parameters_.reflectOut == modbus.reflectOut &&
              parameters_.finalXor == modbus.finalXor;
    if (parameters_.kind == CheckParameters::Kind::Crc) {
        table_ = CrcTable(parameters_);
        // How the output is reflected does not matter here, because Reflected16 settles that after
        // its loops.
        fourAStep_ = parameters_.reflectIn && parameters_.width == 16;
        for (std::size_t byte = 0; fourAStep_ && byte < 256; ++byte) {
            narrow_[0][byte] = static_cast<std::uint16_t>(table_[byte]);
        }
        for (std::size_t k = 1; fourAStep_ && k < narrow_.size(); ++k) {
            for (std::size_t byte = 0; byte < 256; ++byte) {
                const std::uint16_t before = narrow_[k - 1][byte];
                // Runs one more zero byte through the register. Each table is built from the one
                // before it, so k has to rise.
                narrow_[k][byte] =
                    static_cast<std::uint16_t>((before >> 8) ^ narrow_[0][before & 0xFF]);
            }
        }
    }
}

std::uint32_t CheckCalculator::Reflected16(std::span<const std::uint8_t> bytes) const {
    const CheckParameters& p = parameters_;
    std::uint32_t crc = Reflected(p.initial & 0xFFFF, 16);
    std::size_t i = 0;
    for (; i + 4 <= bytes.size(); i += 4) {
        // The register is 16 bits wide, so it mixes only with the first two bytes; the other two
        // are looked up as they are. The first byte has three more behind it in the step and so
        // uses table 3, the last one table 0.
        crc ^= static_cast<std::uint32_t>(bytes[i] | bytes[i + 1] << 8);
        crc = narrow_[3][crc & 0xFF] ^ narrow_[2][crc >> 8] ^ narrow_[1][bytes[i + 2]] ^
              narrow_[0][bytes[i + 3]];
    }
    // Takes the up to three bytes left over: of 11 bytes, two steps take 8 and this loop 3.
    for (; i < bytes.size(); ++i) {
        crc = (crc >> 8) ^ narrow_[0][(crc ^ bytes[i]) & 0xFF];
    }
    // The register already runs in mirrored bit order, so it is turned round only when the output
    // is not to be reflected.
    if (!p.reflectOut) {
        crc = Reflected(crc, 16);
    }
    return (crc ^ p.finalXor) & 0xFFFF;
}

std::uint32_t CheckCalculator::Compute(std::span<const std::uint8_t> bytes) const {
    if (fourAStep_) {
        return Reflected16(bytes);
    }
    const CheckParameters& p = parameters_;
    switch (p.kind) {
        case CheckParameters::Kind::Sum8:
        case CheckParameters::Kind::Lrc: {
            std::uint32_t sum = 0;
            for (const std::uint8_t byte : bytes) {
                sum += byte;
            }
            // The LRC is the two's complement of the byte sum: bytes 01 03 give 0x100 - 0x04 =
            // 0xFC. A sum of 0 gives 0x100, which the outer mask brings back to 0.
            return (p.kind == CheckParameters::Kind::Lrc ? 0x100 - (sum & 0xFF) : sum) & 0xFF;
        }
        case CheckParameters::Kind::Xor8: {
            std::uint32_t sum = 0;
            for (const std::uint8_t byte : bytes) {
                sum ^= byte;
            }
            return sum;
        }
        case CheckParameters::Kind::Crc:
            break;
    }
    const std::uint32_t mask = p.Mask();
    std::uint32_t crc = 0;
    const auto& table = table_;
    if (p.reflectIn) {
        crc = Reflected(p.initial & mask, p.width);
        for (const std::uint8_t byte : bytes) {
            crc = (crc >> 8) ^ table[(crc ^ byte) & 0xFF];
        }
    } else {
        crc = p.initial & mask;
        // Brings the register's top byte down to index the table, so this path needs a width of at
        // least 8. The mask in the loop drops the bits pushed out above the width.
        const int shift = p.width - 8;
        for (const std::uint8_t byte : bytes) {
            crc = ((crc << 8) ^ table[((crc >> shift) ^ byte) & 0xFF]) & mask;
        }
    }
    // A reflected register already holds reflected output and a plain one plain output, so only
    // differing flags need a turn.
    if (p.reflectIn != p.reflectOut) {
        crc = Reflected(crc, p.width);
    }
    return (crc ^ p.finalXor) & mask;
}

bool CheckCalculator::HoldsLowFirst(std::span<const std::uint8_t> bytes,
                                    const std::uint8_t* check) const {
    // A check value of 0x1234 must stand as 34 12. The caller must make sure that Bytes() bytes
    // can be read at the pointer.
    const std::uint32_t value = Compute(bytes);
    for (int i = 0; i < parameters_.Bytes(); ++i) {
        if (check[i] != ((value >> (8 * i)) & 0xFF)) {
            return false;
        }
    }
    return true;
}

}  // namespace korvane
