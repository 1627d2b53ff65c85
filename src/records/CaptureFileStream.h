#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>

#include "ByteReader.h"
#include "CKovBloc.h"
#include "CaptureFileHeader.h"
#include "CaptureFileInfo.h"
#include "CaptureMarks.h"
#include "FileHandle.h"
#include "RecordStreamReader.h"
#include "WallClock.h"

namespace korvane {

// A capture file read one record at a time, for tools that go through a capture once: memory
// holds the record at hand, never the capture. The header is read when the stream opens.
class CaptureFileStream {
  public:
    // Opens the file and reads its header. Throws CaptureFileError: the file cannot be opened,
    // its header is damaged, or it is an interrupted recording (which `kovtool recover` reads).
    explicit CaptureFileStream(const std::filesystem::path& path);
    CaptureFileStream(const CaptureFileStream&) = delete;
    CaptureFileStream& operator=(const CaptureFileStream&) = delete;

    // The header; its version and line settings are absent for a file of 0 bytes.
    [[nodiscard]] const CaptureFileHeader& Header() const { return header_; }
    // What the file said of itself so far (the record schema once the first record is read).
    [[nodiscard]] const CaptureFileInfo& Info() const { return info_; }
    // The header's counter frequency, or this machine's for a file without one.
    [[nodiscard]] std::int64_t CounterFrequency() const { return counterFrequency_; }
    // The capture's wall-clock start, read from the file's end when it keeps one.
    [[nodiscard]] const std::optional<WallClock>& StartTime() const { return startTime_; }
    // The marks the file keeps, by the records' indices in it (0 for the first record); none when
    // they are damaged, and then Info().marksProblem says why.
    [[nodiscard]] const CaptureMarks& Marks() const { return marks_; }

    // The next record; null after the last one. Throws CaptureFileError on a damaged record.
    [[nodiscard]] std::unique_ptr<CKovBloc> Next();
    // The same into a record read before (no allocation when its buffer has room); false after
    // the last record.
    [[nodiscard]] bool NextInto(CKovBloc& record);
    // How far into the file reading has come.
    [[nodiscard]] std::uint64_t Offset() const { return in_.Offset(); }

  private:
    // Reads the marks block that ends at byte `end`, when there is one.
    void ReadMarks(std::uint64_t end);

    // The read-ahead alone reads a record in two steps, so that no view of a record whose bytes
    // the next step has replaced can be kept elsewhere.
    friend class CaptureFileReadAhead;
    // The next record as what cutting frames needs of it, without making a record: StartNext
    // reads its port and bytes (false after the last record), which stay valid until FinishNext
    // reads its line errors and stamp. Throws CaptureFileError on a damaged record.
    [[nodiscard]] bool StartNext(RecordView& view);
    void FinishNext(RecordView& view);

    std::uint64_t size_ = 0;
    FileHandle file_;
    ByteReader in_;
    CaptureFileHeader header_;
    CaptureFileInfo info_;
    std::int64_t counterFrequency_ = 0;
    std::optional<WallClock> startTime_;
    CaptureMarks marks_;
    RecordStreamReader records_{in_};
    std::uint64_t read_ = 0;
    std::uint16_t schema_ = 0;  // of the record StartNext began
};

}  // namespace korvane
