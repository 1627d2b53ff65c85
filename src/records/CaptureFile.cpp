/*
 * Moves captures between disk and memory, with failures it detects itself thrown as
 * CaptureFileError. Reading goes through a staging capture: Open has Load fill it, then Adopt
 * exchanges it with the live document, so an exception while reading leaves that document alone.
 * The three writing paths share one order: a SaveTarget supplies the descriptor, a FileSink
 * carries the encoded bytes to it, and Commit comes last, so an exception on the way skips it.
 */
#include "CaptureFile.h"

#include "WallClockTrailer.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "ByteReader.h"
#include "ByteSink.h"
#include "ByteWriter.h"
#include "CKorvaneDoc.h"
#include "CaptureFileError.h"
#include "CaptureFileReader.h"
#include "CaptureFileStream.h"
#include "CaptureFileWriter.h"
#include "CaptureRecovery.h"
#include "FileHandle.h"
#include "FileSaving.h"
#include "MarksBlock.h"
#include "ReadProgress.h"
#include "RecordEncoding.h"
#include "SaveTarget.h"
#include "StoredLineSettings.h"

namespace korvane {

namespace {

using Cause = CaptureFileError::Cause;

// Call this straight after the failed system call, before anything else can change errno. The
// offset is 0 because the failure has no position in the file.
[[noreturn]] void ThrowErrno(Cause cause) {
    throw CaptureFileError(cause, 0, std::strerror(errno));
}

// Borrows the descriptor and never closes it, so the SaveTarget it came from must outlive the
// sink.
class FileSink final : public ByteSink {
  public:
    explicit FileSink(int fd) : fd_(fd) {}
    void Write(const std::uint8_t* bytes, std::size_t count) override {
        fileSaving::WriteAll(fd_, bytes, count);
    }

  private:
    int fd_;
};

}  // namespace

CaptureFileInfo CaptureFile::Open(const std::filesystem::path& path, CKorvaneDoc& doc,
                                  LineSettingsAccess& lines, Interrupted interrupted) {
    // Read into a capture of its own: only a file read to its end replaces the current capture
    // and its line settings.
    CKorvaneDoc loaded(doc.ApplicationLock());
    StoredLineSettings fileLines;
    // A header without line settings writes nothing to fileLines, so it has to start out holding
    // the current ones.
    CopyLineSettings(lines, fileLines);
    const CaptureFileInfo info = Load(path, loaded, fileLines, interrupted);
    Adopt(info, loaded, fileLines, doc, lines);
    return info;
}

CaptureFileInfo CaptureFile::Load(const std::filesystem::path& path, CKorvaneDoc& staging,
                                  StoredLineSettings& fileLines, Interrupted interrupted,
                                  ReadProgress* progress) {
    std::uint64_t size = 0;
    const FileHandle file = OpenForReading(path, size);
    // Set before the empty-file return, so a follower learns the size even when it is 0.
    if (progress != nullptr) {
        progress->fileSize = size;
    }
    if (size == 0) {
        return {};  // an empty capture, which changes no line setting
    }
    // The file is read as a stream: memory holds the records, never the file.
    ByteReader in(file.get(), size);
    CaptureFileInfo info = CaptureFileReader::Read(in, staging, fileLines, interrupted, progress);
    // The reader returns from an interrupted recording without looking for marks in the file, so
    // this is their only source here.
    if (info.interrupted) {
        // What the recording kept beside it of its marks, for the records read.
        CaptureMarks marks = CaptureRecovery::MarksKeptBeside(path, info.recordCount);
        for (const auto& [number, text] : marks) {
            // Mark numbers count from the file's first record, while the store has numbers of its
            // own: with First() at 100, mark 3 goes to record 103.
            staging.marks.Set(staging.allRecords.Store().First() + number, text);
        }
    }
    return info;
}

void CaptureFile::Adopt(const CaptureFileInfo& info, CKorvaneDoc& staging,
                        const StoredLineSettings& fileLines, CKorvaneDoc& doc,
                        LineSettingsAccess& lines) {
    // No version means a file of 0 bytes: staging holds nothing to take, so the document is just
    // emptied.
    if (!info.fileVersion) {
        doc.DeleteContents();
        return;
    }
    // Version 0 carries no line settings. fileLines then holds only the copy made before loading,
    // and writing it back could undo a change made since.
    if (*info.fileVersion >= 1) {
        CopyLineSettings(fileLines, lines);
    }
    doc.TakeContents(staging);
}

std::uint64_t CaptureFile::Rewrite(CaptureFileStream& source, const LineSettingsAccess& lines,
                                   const std::filesystem::path& target) {
    SaveTarget saved(target);
    FileSink sink(saved.fd());
    ByteWriter out(sink);
    recordEncoding::WriteHeader(out, lines, source.CounterFrequency());
    const std::uint64_t count = source.Info().recordCount;
    recordEncoding::WriteCount(out, count);
    std::uint64_t written = 0;
    while (const auto record = source.Next()) {
        // Only the first record's tag brings in the class entry; later tags refer back to it.
        recordEncoding::WriteRecordTag(out, written == 0);
        recordEncoding::WriteRecordBody(out, *record);
        ++written;
    }
    // Marks come before the start time because the reader, when marks are damaged, looks for the
    // start time in the file's last bytes.
    marksBlock::Write(out, source.Marks(), 0, written);
    if (source.StartTime()) {
        wallClockTrailer::Write(out, *source.StartTime());
    }
    // Flushed before Commit, so that no bytes still held by the writer are missing from the
    // committed file.
    out.Flush();
    saved.Commit();
    return written;
}

std::uint64_t CaptureFile::Save(const std::filesystem::path& path, const CKorvaneDoc& doc,
                                const LineSettingsAccess& lines) {
    SaveTarget target(path);
    FileSink sink(target.fd());
    const std::uint64_t written = CaptureFileWriter::Write(doc, lines, sink);
    target.Commit();
    return written;
}

std::uint64_t CaptureFile::SaveJoined(const std::filesystem::path& path,
                                      const std::filesystem::path& file, std::uint64_t recorded,
                                      std::uint64_t begin, std::uint64_t end,
                                      const RecordSnapshot& rest, const LineSettingsAccess& lines) {
    // Opened ahead of the SaveTarget, so an unreadable recording fails before the target is
    // touched.
    const FileHandle source(::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!source.IsOpen()) {
        ThrowErrno(Cause::OpenFailed);
    }
    SaveTarget target(path);
    FileSink sink(target.fd());
    const std::uint64_t written =
        CaptureFileWriter::Write({source.get(), recorded, begin, end}, rest, lines, sink);
    target.Commit();
    return written;
}

FileHandle CaptureFile::OpenForReading(const std::filesystem::path& path, std::uint64_t& size) {
    // O_NONBLOCK keeps the open from waiting on a FIFO that has no writer; it is cleared again
    // once the file proves regular.
    FileHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
    if (!file.IsOpen()) {
        ThrowErrno(Cause::OpenFailed);
    }
    struct stat info {};
    // Checking the open descriptor rather than the path means the file examined is the one that
    // will be read, even if the path is replaced meanwhile.
    if (::fstat(file.get(), &info) != 0) {
        ThrowErrno(Cause::OpenFailed);
    }
    if (!S_ISREG(info.st_mode)) {
        throw CaptureFileError(Cause::OpenFailed, 0, "not a regular file");
    }
    (void)::fcntl(file.get(), F_SETFL, ::fcntl(file.get(), F_GETFL) & ~O_NONBLOCK);
    (void)::posix_fadvise(file.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
    size = static_cast<std::uint64_t>(info.st_size);
    return file;
}

}  // namespace korvane
