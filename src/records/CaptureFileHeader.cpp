/*
 * Decodes the header fields in file order, each later version adding to the ones before it, and
 * notes where the count and the records begin.
 */
#include "CaptureFileHeader.h"

#include "ByteReader.h"
#include "CaptureFileFormat.h"

namespace korvane {

CaptureFileHeader CaptureFileHeader::Read(ByteReader& in) {
    using namespace captureFile;
    CaptureFileHeader header;
    header.fileVersion = in.U32();
    if (header.fileVersion >= 1) {
        std::array<LineSettings, 2> lines{};
        for (LineSettings& settings : lines) {
            settings.baudRate = in.U32();
            settings.byteSize = in.U8();
            settings.parity = in.U8();
            settings.stopBits = in.U8();
        }
        header.lineSettings = lines;
    }
    if (header.fileVersion >= 2) {
        header.counterFrequency = in.I64();
    }
    header.countOffset = in.Offset();
    // 70000 records are stored as 0xFFFF and then 70000 in 32 bits. A 32-bit 0 marks an unfinished
    // recording and leaves recordCount at 0.
    const std::uint16_t count16 = in.U16();
    if (count16 != kCountEscape16) {
        header.recordCount = count16;
    } else if (const std::uint32_t count32 = in.U32(); count32 == 0) {
        header.interrupted = true;
    } else if (count32 != kCountEscape32) {
        header.recordCount = count32;
    } else {
        header.recordCount = in.U64();
    }
    // In a version 2 file this is 28, 32 or 40, depending on the form of the count.
    header.recordsOffset = in.Offset();
    return header;
}

}  // namespace korvane
