#pragma once

#include <filesystem>

#include "CaptureFileInfo.h"

namespace korvane {

class CKorvaneDoc;
class LineSettingsAccess;

// Opening and saving capture files on disk.
class CaptureFile {
  public:
    // Replaces the document's content with the file's. A file that cannot be read at all leaves
    // the document as it was; a file of 0 bytes gives an empty capture and changes no line
    // setting; a damaged file leaves an empty capture with this machine's counter frequency
    // (line settings already taken from its header stay applied). Throws CaptureFileError.
    static CaptureFileInfo Open(const std::filesystem::path& path, CKorvaneDoc& doc,
                                LineSettingsAccess& lines);

    // Writes the capture to a temporary file beside the target and renames it over the target
    // once it is complete and on disk, so that a failed save leaves the previous file intact.
    // Throws CaptureFileError (WriteFailed).
    static void Save(const std::filesystem::path& path, const CKorvaneDoc& doc,
                     const LineSettingsAccess& lines);
};

}  // namespace korvane
