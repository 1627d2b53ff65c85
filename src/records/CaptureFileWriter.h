#pragma once

#include <cstdint>

namespace korvane {

class ByteSink;
class CKorvaneDoc;
class LineSettingsAccess;

// Writes a capture in the current format: header version 2 with both channels' line settings and
// the counter frequency, then every record of allRecords as schema 6.
class CaptureFileWriter {
  public:
    // Holds documentLock for the whole write: a record captured meanwhile is appended after it
    // and is not in the file. Returns the number of records written. Throws what the sink throws.
    static std::uint64_t Write(const CKorvaneDoc& doc, const LineSettingsAccess& lines,
                               ByteSink& sink);
};

}  // namespace korvane
