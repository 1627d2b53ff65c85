#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "CaptureFileHeader.h"
#include "CaptureMarks.h"
#include "MappedFile.h"

namespace korvane {

// What an interrupted recording left: its header and how far its records are complete. The file
// is scanned in place, one record at a time, without building the capture.
class CaptureRecovery {
  public:
    // Scans the file. Throws CaptureFileError: OpenFailed when it cannot be read, EndOfFile when
    // it ends inside its header.
    explicit CaptureRecovery(const std::filesystem::path& partial);

    [[nodiscard]] const CaptureFileHeader& Header() const { return header_; }
    // Whether the file is an interrupted recording at all (a complete capture file is not).
    [[nodiscard]] bool IsInterrupted() const { return header_.interrupted; }
    [[nodiscard]] std::uint64_t CompleteRecords() const { return completeRecords_; }
    // The bytes after the last complete record (a record torn by the interruption), and why
    // they are not a record; 0 and empty when the file ends with a complete record.
    [[nodiscard]] std::uint64_t DroppedBytes() const { return droppedBytes_; }
    [[nodiscard]] const std::string& DroppedReason() const { return droppedReason_; }

    // The marks the recording kept beside the file for its complete records (none when it kept
    // none, or they are damaged).
    [[nodiscard]] const CaptureMarks& Marks() const { return marks_; }

    // Writes every complete record, with the header and its count put in place, and their marks
    // as a capture file at `target` (under another name beside it, renamed once complete).
    // Throws CaptureFileError (WriteFailed).
    void WriteTo(const std::filesystem::path& target) const;
    // Writes as WriteTo, but never replaces a file: under `preferred` when no file has that
    // name, else under the first free one of its name with "-2", "-3"... before the extension.
    // Returns the name written.
    [[nodiscard]] std::filesystem::path WriteToNew(const std::filesystem::path& preferred) const;

    // The marks a recording kept beside `partial` (CaptureRecorder::MarksBeside) of its first
    // `records` records; none when it kept none or they are damaged.
    [[nodiscard]] static CaptureMarks MarksKeptBeside(const std::filesystem::path& partial,
                                                      std::uint64_t records);

  private:
    void WriteInto(int fd) const;

    MappedFile file_;
    CaptureFileHeader header_;
    std::uint64_t completeRecords_ = 0;
    std::uint64_t validLength_ = 0;
    std::uint64_t droppedBytes_ = 0;
    std::string droppedReason_;
    CaptureMarks marks_;
};

}  // namespace korvane
