#pragma once

#include <span>
#include <string_view>

#include "CheckParameters.h"

namespace korvane::checkCatalogue {

// The checks serial protocols use, by the names they are known by.
using Kind = CheckParameters::Kind;
inline constexpr CheckParameters kCrc16Modbus{"CRC-16/MODBUS", Kind::Crc, 16,   0x8005,
                                              0xFFFF,          true,      true, 0x0000};
inline constexpr CheckParameters kCrc16CcittFalse{
    "CRC-16/CCITT-FALSE", Kind::Crc, 16, 0x1021, 0xFFFF, false, false, 0x0000};
inline constexpr CheckParameters kCrc16Kermit{"CRC-16/KERMIT", Kind::Crc, 16,   0x1021,
                                              0x0000,          true,      true, 0x0000};
inline constexpr CheckParameters kCrc16Xmodem{"CRC-16/XMODEM", Kind::Crc, 16,    0x1021,
                                              0x0000,          false,     false, 0x0000};
inline constexpr CheckParameters kCrc16Dnp{"CRC-16/DNP", Kind::Crc, 16,   0x3D65,
                                           0x0000,       true,      true, 0xFFFF};
inline constexpr CheckParameters kCrc8{"CRC-8", Kind::Crc, 8, 0x07, 0x00, false, false, 0x00};
inline constexpr CheckParameters kCrc32{"CRC-32",   Kind::Crc, 32,   0x04C11DB7,
                                        0xFFFFFFFF, true,      true, 0xFFFFFFFF};
// BACnet MS/TP's: the header's CRC-8 (x^8 + x^7 + 1), the data's CRC-16 and an extended frame's
// CRC-32K (Koopman's polynomial), each its register's ones complement.
inline constexpr CheckParameters kCrc8Mstp{"CRC-8/MSTP", Kind::Crc, 8,    0x81,
                                           0xFF,         true,      true, 0xFF};
inline constexpr CheckParameters kCrc16X25{"CRC-16/X-25", Kind::Crc, 16,   0x1021,
                                           0xFFFF,        true,      true, 0xFFFF};
inline constexpr CheckParameters kCrc32K{"CRC-32K",  Kind::Crc, 32,   0x741B8CD7,
                                         0xFFFFFFFF, true,      true, 0xFFFFFFFF};
inline constexpr CheckParameters kSum8{"sum-8", Kind::Sum8};
inline constexpr CheckParameters kXor8{"XOR-8", Kind::Xor8};
inline constexpr CheckParameters kLrc{"LRC", Kind::Lrc};

// Every check of the catalogue.
[[nodiscard]] std::span<const CheckParameters> All();
// The check of that name (letters in any case; "CRC-16/IBM-3740" for CRC-16/CCITT-FALSE,
// "CRC-8/SMBUS" for CRC-8, "CRC-32/ISO-HDLC" for CRC-32, "CRC-16/IBM-SDLC" for CRC-16/X-25
// too); nullptr for another.
[[nodiscard]] const CheckParameters* Named(std::string_view name);

}  // namespace korvane::checkCatalogue
