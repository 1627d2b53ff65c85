#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "CaptureMarks.h"

namespace korvane {

class ByteReader;

// The marks of a capture, kept in a block after a complete file's last record and before the
// wall-clock block, which stays at the file's very end: a reader of the format that knows nothing
// of it stops at the last record and never reaches it.
// The ASCII magic "KORVMARK", u16 version (1), u32 the number of marks, then for each mark in
// the order of the records: u64 its record's index in the file (0 for the first record), u16 the
// length of its text, the text (UTF-8); at the end u64 the block's size in bytes (all of it, these
// 16 bytes too) and "KORVMEND", by which a reader coming from the file's end finds the block.
namespace marksBlock {

inline constexpr std::uint64_t kMagicSize = 8;
inline constexpr std::uint64_t kFooterSize = 16;
// A block without marks: magic, version, count and footer.
inline constexpr std::uint64_t kEmptySize = kMagicSize + 2 + 4 + kFooterSize;

// Whether the 8 bytes at `bytes` are the block's magic.
[[nodiscard]] bool IsMagic(const std::uint8_t* bytes);
// Whether the 16 bytes at `footer` end a block; its size goes to `blockSize`.
[[nodiscard]] bool IsFooter(const std::uint8_t* footer, std::uint64_t& blockSize);

inline constexpr char kMagic[] = "KORVMARK";
inline constexpr char kEnd[] = "KORVMEND";
inline constexpr std::uint16_t kVersion = 1;

// Writes the marks of the record numbers [first, first + count), numbered from 0 in the file;
// nothing when none of them is marked. For any writer with U16, U32, U64 and Bytes.
template <class Out>
void Write(Out& out, const CaptureMarks& marks, std::uint64_t first, std::uint64_t count) {
    const auto begin = marks.LowerBound(first);
    const auto end = marks.LowerBound(first + count);
    if (begin == end) {
        return;
    }
    std::uint64_t size = kEmptySize;
    std::uint32_t number = 0;
    for (auto mark = begin; mark != end; ++mark) {
        size += 8 + 2 + mark->second.size();
        ++number;
    }
    out.Bytes(reinterpret_cast<const std::uint8_t*>(kMagic), kMagicSize);
    out.U16(kVersion);
    out.U32(number);
    for (auto mark = begin; mark != end; ++mark) {
        out.U64(mark->first - first);
        out.U16(static_cast<std::uint16_t>(mark->second.size()));
        out.Bytes(reinterpret_cast<const std::uint8_t*>(mark->second.data()), mark->second.size());
    }
    out.U64(size);
    out.Bytes(reinterpret_cast<const std::uint8_t*>(kEnd), kMagicSize);
}

// Reads a block whose magic `in` has just read, of a file of `recordCount` records; its marks go
// into `marks` numbered from `first`. Returns why the block is damaged (then nothing was added to
// `marks`), or nothing when it is sound.
[[nodiscard]] std::optional<std::string> ReadAfterMagic(ByteReader& in, std::uint64_t recordCount,
                                                        std::uint64_t first, CaptureMarks& marks);

}  // namespace marksBlock
}  // namespace korvane
