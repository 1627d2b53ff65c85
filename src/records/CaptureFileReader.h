#pragma once

#include <cstdint>
#include <span>

#include "CaptureFileInfo.h"

namespace korvane {

class ByteReader;
class CKorvaneDoc;
class LineSettingsAccess;
struct ReadProgress;

// Reads a capture file of any header version (0-2, above 2 read as 2) and record schema (0-6,
// above 6 read as 6) into a document.
class CaptureFileReader {
  public:
    // What to do with a capture whose recording never finished (CaptureFileHeader::interrupted).
    enum class Interrupted {
        Refuse,   // throw CaptureFileError (Interrupted)
        Recover,  // read every complete record; a torn or damaged tail is left out and reported
    };

    // Reads the file image while holding documentLock: gives the header's line settings to the
    // channels, takes the counter frequency (this machine's for files without one), and appends
    // every record to the tail of allRecords (not to the transient queue). Throws
    // CaptureFileError on a damaged file; the records read until then stay in the document.
    static CaptureFileInfo Read(std::span<const std::uint8_t> image, CKorvaneDoc& doc,
                                LineSettingsAccess& lines,
                                Interrupted interrupted = Interrupted::Refuse);
    // The same from a file read as a stream; with `progress`, how far it has come is kept there
    // and a cancel request ends the reading (CaptureFileError, Cancelled).
    static CaptureFileInfo Read(ByteReader& in, CKorvaneDoc& doc, LineSettingsAccess& lines,
                                Interrupted interrupted = Interrupted::Refuse,
                                ReadProgress* progress = nullptr);
};

}  // namespace korvane
