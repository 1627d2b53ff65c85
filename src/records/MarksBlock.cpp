#include "MarksBlock.h"

#include <cstring>
#include <utility>
#include <vector>

#include "ByteReader.h"
#include "CaptureFileError.h"
#include "CaptureMarks.h"

namespace korvane::marksBlock {

namespace {
std::string At(std::uint64_t offset, const std::string& why) {
    return why + " at byte " + std::to_string(offset);
}
}  // namespace

bool IsMagic(const std::uint8_t* bytes) {
    return std::memcmp(bytes, kMagic, kMagicSize) == 0;
}

bool IsFooter(const std::uint8_t* footer, std::uint64_t& blockSize) {
    if (std::memcmp(footer + 8, kEnd, kMagicSize) != 0) {
        return false;
    }
    blockSize = 0;
    for (int i = 7; i >= 0; --i) {
        blockSize = (blockSize << 8) | footer[i];
    }
    return true;
}

std::optional<std::string> ReadAfterMagic(ByteReader& in, std::uint64_t recordCount,
                                          std::uint64_t first, CaptureMarks& marks) {
    const std::uint64_t start = in.Offset() - kMagicSize;
    std::vector<std::pair<std::uint64_t, std::string>> read;
    try {
        const std::uint64_t versionAt = in.Offset();
        if (in.U16() != kVersion) {
            return At(versionAt, "a version of the marks this program does not know");
        }
        const std::uint32_t count = in.U32();
        // Each mark takes 10 bytes at least: a count beyond that is damage, not a reason to
        // reserve memory.
        if (count > in.Remaining() / 10) {
            return At(versionAt + 2, "more marks than the file holds");
        }
        read.reserve(count);
        for (std::uint32_t i = 0; i < count; ++i) {
            const std::uint64_t entryAt = in.Offset();
            const std::uint64_t index = in.U64();
            if (index >= recordCount) {
                return At(entryAt, "a mark of a record the file does not hold");
            }
            if (!read.empty() && index <= read.back().first) {
                return At(entryAt, "marks out of order");
            }
            const std::uint16_t length = in.U16();
            if (length > CaptureMarks::kMaxText) {
                return At(entryAt + 8, "a mark's text too long");
            }
            const auto* text = reinterpret_cast<const char*>(in.Bytes(length));
            read.emplace_back(index, std::string(text, length));
        }
        const std::uint64_t footerAt = in.Offset();
        std::uint64_t size = 0;
        if (!IsFooter(in.Bytes(kFooterSize), size) || size != in.Offset() - start) {
            return At(footerAt, "no end of the marks where they end");
        }
    } catch (const CaptureFileError& error) {
        return "marks cut short: " + error.Describe();
    }
    for (auto& [index, text] : read) {
        marks.Set(first + index, std::move(text));
    }
    return std::nullopt;
}

}  // namespace korvane::marksBlock
