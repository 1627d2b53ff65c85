#pragma once

#include <cstdint>
#include <filesystem>

#include "CaptureFileInfo.h"
#include "CaptureFileReader.h"
#include "FileHandle.h"

namespace korvane {

class CKorvaneDoc;
class CaptureFileStream;
class LineSettingsAccess;
class StoredLineSettings;
struct RecordSnapshot;
struct ReadProgress;

// Opening and saving capture files on disk.
class CaptureFile {
  public:
    using Interrupted = CaptureFileReader::Interrupted;

    // Replaces the document's content and the channels' line settings with the file's. A file of
    // 0 bytes gives an empty capture and changes no line setting. A file that cannot be read, or
    // not to its end, changes nothing: the current capture and line settings stay as they were.
    // An interrupted recording is refused unless asked to recover its complete records. Throws
    // CaptureFileError.
    static CaptureFileInfo Open(const std::filesystem::path& path, CKorvaneDoc& doc,
                                LineSettingsAccess& lines,
                                Interrupted interrupted = Interrupted::Refuse);

    // Open in two steps, for a window that reads on a thread of its own. Load reads the file
    // into `staging` (a capture of its own, empty) and the header's line settings into
    // `fileLines` (which hold the current settings), on any thread; with `progress` the reading
    // can be followed and cancelled. Throws CaptureFileError.
    static CaptureFileInfo Load(const std::filesystem::path& path, CKorvaneDoc& staging,
                                StoredLineSettings& fileLines,
                                Interrupted interrupted = Interrupted::Refuse,
                                ReadProgress* progress = nullptr);
    // Adopt, on the thread that owns `doc`, replaces its content and the line settings with what
    // Load read (`staging` receives the old records).
    static void Adopt(const CaptureFileInfo& info, CKorvaneDoc& staging,
                      const StoredLineSettings& fileLines, CKorvaneDoc& doc,
                      LineSettingsAccess& lines);

    // Writes the capture where SaveTarget says: a regular file is replaced only once the new one
    // is complete and on disk, so that a failed save leaves the previous file intact. Returns
    // the number of records saved. Throws CaptureFileError (WriteFailed).
    static std::uint64_t Save(const std::filesystem::path& path, const CKorvaneDoc& doc,
                              const LineSettingsAccess& lines);

    // The same for a capture whose oldest records are only in the file a recording was making:
    // the `recorded` records of `file` (bytes [begin, end), as the recording left them), then
    // the records of `rest`. Throws CaptureFileError: WriteFailed for the target, OpenFailed
    // when `file` cannot be read.
    static std::uint64_t SaveJoined(const std::filesystem::path& path,
                                    const std::filesystem::path& file, std::uint64_t recorded,
                                    std::uint64_t begin, std::uint64_t end,
                                    const RecordSnapshot& rest, const LineSettingsAccess& lines);

    // Writes the records of `source`, from the one it reads next, in the current format with
    // `lines` and the source's counter frequency, where SaveTarget says; one record in memory at a
    // time. Nothing is replaced unless every record was read and written. Returns the number of
    // records written. Throws CaptureFileError: WriteFailed for the target, any other cause for
    // the source.
    static std::uint64_t Rewrite(CaptureFileStream& source, const LineSettingsAccess& lines,
                                 const std::filesystem::path& target);

    // Opens a capture file for reading and gives its size. A FIFO or a device is refused at
    // once: opening does not wait for a writer, and nothing but a regular file is read. Throws
    // CaptureFileError (OpenFailed).
    [[nodiscard]] static FileHandle OpenForReading(const std::filesystem::path& path,
                                                   std::uint64_t& size);
};

}  // namespace korvane
