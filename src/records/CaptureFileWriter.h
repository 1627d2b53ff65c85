#pragma once

#include <cstdint>

namespace korvane {

class ByteSink;
class CKorvaneDoc;
class LineSettingsAccess;
struct RecordSnapshot;

// Writes a capture in the current format: header version 2 with both channels' line settings and
// the counter frequency, then every record of allRecords as schema 6.
class CaptureFileWriter {
  public:
    // Records already encoded as a capture file holds them (the first with its class entry):
    // `records` of them in bytes [begin, end) of the file open as `fd`.
    struct Encoded {
        int fd = -1;
        std::uint64_t records = 0;
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
    };

    // Writes the records the capture holds as the write begins: only that snapshot is taken under
    // documentLock, so that capture threads never wait for the sink. A record captured meanwhile
    // is not in the file. Returns the number of records written. Throws what the sink throws.
    static std::uint64_t Write(const CKorvaneDoc& doc, const LineSettingsAccess& lines,
                               ByteSink& sink);
    static std::uint64_t Write(const RecordSnapshot& records, const LineSettingsAccess& lines,
                               ByteSink& sink);
    // The `encoded` records first, copied from their file a block at a time, then `records`.
    // Throws CaptureFileError (OpenFailed) when the encoded ones cannot be read whole.
    static std::uint64_t Write(const Encoded& encoded, const RecordSnapshot& records,
                               const LineSettingsAccess& lines, ByteSink& sink);
};

}  // namespace korvane
