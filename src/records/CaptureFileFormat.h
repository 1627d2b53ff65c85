#pragma once

#include <cstdint>
#include <string_view>

// Constants of the capture file layout: a header of the system's own, then the records as an
// object stream with one class entry for CKovBloc.
namespace korvane::captureFile {

inline constexpr std::uint32_t kCurrentVersion = 2;
inline constexpr std::uint16_t kCurrentSchema = 6;
inline constexpr std::string_view kClassName = "CKovBloc";

inline constexpr std::uint16_t kNullTag = 0x0000;
inline constexpr std::uint16_t kBigObjectTag = 0x7FFF;     // followed by a 32-bit tag
inline constexpr std::uint16_t kClassTag = 0x8000;         // flag of a class reference
inline constexpr std::uint16_t kNewClassTag = 0xFFFF;      // a class entry follows
inline constexpr std::uint32_t kBigClassTag = 0x80000000;  // class flag of a 32-bit tag

// Lengths: a count below 0xFFFF is a u16; 0xFFFF escapes to a u32, whose 0xFFFFFFFF escapes to a
// u64. A text length below 0xFF is a u8; 0xFF escapes to a u16 (0xFFFE there marks wide text),
// whose 0xFFFF escapes to a u32, whose 0xFFFFFFFF escapes to a u64.
inline constexpr std::uint16_t kCountEscape16 = 0xFFFF;
inline constexpr std::uint32_t kCountEscape32 = 0xFFFFFFFF;
inline constexpr std::uint8_t kTextEscape8 = 0xFF;
inline constexpr std::uint16_t kWideTextMark = 0xFFFE;

// A capture recorded as it happens is written with its record count in the 32-bit form (u16
// 0xFFFF, u32 count), so that the count can be put in place once the recording is complete. Until
// then the count holds 0 in that form, which no complete file holds (a count of 0 is written as
// u16 0): the mark of an interrupted recording. The header of version 2 is 26 bytes up to the
// count; its line settings start at byte 4.
inline constexpr std::uint64_t kLineSettingsOffset = 4;
inline constexpr std::uint64_t kLineSettingsSize = 14;
inline constexpr std::uint64_t kCountOffset = 26;
inline constexpr std::uint64_t kCount32Size = 6;

}  // namespace korvane::captureFile
