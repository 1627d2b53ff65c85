#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "CaptureMarks.h"
#include "FileHandle.h"
#include "LineSettings.h"
#include "RecordJournal.h"
#include "WallClock.h"

namespace korvane {

class LineSettingsAccess;

// Keeps a capture on disk while it runs: every record the document receives is written to a
// capture file as it arrives, so that a crash, a kill or a power cut loses at most about a second
// of capture.
//
// The file is a capture file written front to back: the header (with the line settings, which
// are brought up to date while recording), the record count in its 32-bit form holding the mark
// of an interrupted recording, then the records. Completing it puts the count in place; an
// interrupted file thus differs from a complete one only in its count, and 'kovtool recover' or
// the window's recovery turn it into a complete one.
//
// The document hands records over with documentLock held (Append): they are encoded into a queue
// in memory and written by a thread of the recorder's own, which writes about every 100 ms and
// flushes to the disk about once a second. A capture thread therefore never waits for a disk. If
// the disk cannot keep up or fails, recording stops, Problem() says why, and the capture goes on
// in memory.
class CaptureRecorder final : public RecordJournal {
  public:
    // The records one file holds at most: its count's 32-bit form, in place from the start,
    // counts no more.
    static constexpr std::uint64_t kMaxFileRecords = 0xFFFFFFFE;

    struct Plan {
        // The capture file to make. While it is recorded it is called `target` + ".partial"
        // (another free name ending in ".partial" when that exists already), and renamed to
        // `target` once complete. With rotation the parts are named after `target` with
        // "-00001", "-00002"... before the extension; when parts of an earlier recording are
        // there (complete or not), the numbering goes on after the highest of them, and a part
        // never replaces a file.
        std::filesystem::path target;
        // A journal is recorded under the name `target` itself and never completed: the window
        // keeps its capture this way until it is saved.
        bool journal = false;
        // Start the next part when the current one would grow beyond this many bytes (0: never).
        std::uint64_t rotateBytes = 0;
        // Complete the current part once it is this old (0: never); the next starts with the
        // next record.
        std::chrono::milliseconds rotateAge{0};
        std::chrono::milliseconds writePeriod{100};
        std::chrono::milliseconds syncPeriod{1000};
        // Also flush to the disk once this many bytes were written since the last flush (0: by
        // time only), so that what is durable follows a fast capture closely.
        std::uint64_t syncBytes = 0;
        // The records a file holds at most (fewer only for tests). A rotating recording starts
        // the next part there; a recording into one file is then full (see Full), a journal
        // stops.
        std::uint64_t maxRecords = kMaxFileRecords;
        // Bytes waiting for the disk beyond which recording gives up.
        std::size_t queueLimit = 64 * 1024 * 1024;
        // With rotation, the number of the first part when not 0 (a recording that carries on
        // where a failed one stopped), instead of the one after the highest part there.
        unsigned firstPart = 0;
    };

    // Creates the first file at once, so that a target that cannot be written is known before
    // the capture starts; a symbolic link as the target is followed, and the file it leads to
    // must be creatable too. Throws CaptureFileError (WriteFailed).
    CaptureRecorder(Plan plan, const LineSettingsAccess& lines, std::int64_t counterFrequency);
    ~CaptureRecorder() override;  // as Leave
    CaptureRecorder(const CaptureRecorder&) = delete;
    CaptureRecorder& operator=(const CaptureRecorder&) = delete;

    // The records the capture held as the recorder was attached are written first, by the
    // writing thread, outside the document's lock.
    void TakeBacklog(RecordSnapshot backlog) override;
    // Queues the record's encoding; never throws: without memory for it the recording stops and
    // Problem() says so.
    void Append(const CKovBloc& record) override;
    // Kept in memory; each file keeps the marks of its records after its last record as it is
    // completed (a mark set later is not in it). A journal is never completed: its marks are
    // the document's alone, and a recovered journal has none.
    void Mark(std::uint64_t number, const std::string& text) override;
    void Unmark(std::uint64_t number) override;
    // Where the marks of the file being recorded are kept meanwhile, for a recovery after a
    // crash: a marks block in a file beside it, written by the writing thread after the records
    // it follows, gone once the file is completed or discarded.
    [[nodiscard]] static std::filesystem::path MarksBeside(const std::filesystem::path& partial);

    // Why the recording is no longer safe; nothing while it is.
    [[nodiscard]] std::optional<std::string> Problem() const;
    // The bytes queued for the writing thread and not taken by it yet.
    [[nodiscard]] std::size_t QueuedBytes() const;
    // A recording into one file (not a journal) whose file holds as many records as a file can:
    // it takes no more, and Finish completes the file with them.
    [[nodiscard]] bool Full() const { return full_.load(); }
    // The records of the current file that are on the disk for sure (flushed to it): `records`
    // of them, encoded in bytes [begin, end) of `file`, the first with its class entry.
    struct DurablePart {
        std::filesystem::path file;
        std::uint64_t records = 0;
        std::uint64_t begin = 0;
        std::uint64_t end = 0;
    };

    // Records in completed files, and those of the current file flushed to the disk.
    [[nodiscard]] std::uint64_t DurableRecords() const { return durableRecords_.load(); }
    [[nodiscard]] DurablePart Durable() const;
    // Records in completed files, and those files in order.
    [[nodiscard]] std::uint64_t CompletedRecords() const { return completedRecords_.load(); }
    [[nodiscard]] std::vector<std::filesystem::path> CompletedFiles() const;
    // The file being recorded (empty between parts of a rotation).
    [[nodiscard]] std::filesystem::path CurrentFile() const;
    // The name the current part gets once complete.
    [[nodiscard]] std::filesystem::path CurrentTarget() const;
    // The number of the first part of a rotating recording: 1, or the one after the highest
    // part an earlier recording left.
    [[nodiscard]] unsigned FirstPartIndex() const { return firstPart_; }
    // The number of the part being recorded, or of the next one between parts.
    [[nodiscard]] unsigned PartIndex() const;

    // Writes what is queued and completes the current file. False (with `error`) when the
    // recording failed at any time; the partial file then stays as it is.
    bool Finish(std::string& error);
    // Stops recording and deletes the file being recorded (completed files stay).
    void Discard();
    // Stops recording and leaves the file being recorded as an interrupted capture.
    void Leave();

    // The file name of part `index` (from 1) of a rotating recording of `target`.
    [[nodiscard]] static std::filesystem::path PartName(const std::filesystem::path& target,
                                                        unsigned index);

  private:
    void Run();
    void Stop();
    // Keeps the marks of the file being recorded beside it when they changed (writing thread).
    void KeepMarksBeside();
    // Writes the backlog, a slice at a time; false once a stop asks to abandon it.
    void WriteBacklog(RecordSnapshot backlog);
    void WriteBatch(const std::vector<std::uint8_t>& bytes,
                    const std::vector<std::uint32_t>& sizes);
    void OpenPart();
    void CompletePart();
    void FlushBuffer();
    void UpdateLineSettings();
    void Fail(const std::string& reason);
    [[nodiscard]] std::filesystem::path CommitPart();
    [[nodiscard]] std::filesystem::path PartTarget() const;
    [[nodiscard]] bool Rotating() const;

    const Plan plan_;
    const LineSettingsAccess& lines_;
    const std::int64_t counterFrequency_;
    const unsigned firstPart_;

    // The queue between Append and the writing thread.
    mutable std::mutex queueLock_;
    std::condition_variable queueReady_;
    std::vector<std::uint8_t> queued_;
    // When the recorded capture started by the calendar, taken with the first record; each
    // completed file keeps it after its last record.
    std::optional<WallClock> wallClock_;  // guarded by queueLock_
    // The document's number of the first record recorded, and the marks by those numbers.
    std::uint64_t firstNumber_ = 0;  // guarded by queueLock_
    CaptureMarks marks_;             // guarded by queueLock_
    bool marksChanged_ = false;      // since they were last kept beside the file; queueLock_
    std::vector<std::uint32_t> queuedSizes_;
    std::optional<RecordSnapshot> backlog_;  // guarded by queueLock_
    bool stopping_ = false;
    // A stop that drops what is not written yet (Discard) instead of writing it.
    std::atomic<bool> abandon_{false};
    std::optional<std::string> problem_;
    std::atomic<bool> failed_{false};
    std::atomic<bool> full_{false};

    // The writing side: the constructor, then the writing thread, then Finish/Discard/Leave.
    mutable std::mutex fileLock_;  // guards the names, for the queries
    FileHandle file_;
    std::filesystem::path partial_;
    unsigned partIndex_ = 0;
    unsigned completedIndex_ = 0;  // of the part completed last (0: none)
    std::uint64_t partRecords_ = 0;
    std::uint64_t partBytes_ = 0;
    std::chrono::steady_clock::time_point partStarted_;
    std::chrono::steady_clock::time_point lastSync_;
    bool unsynced_ = false;
    LineSettings headerLines_[2];
    std::vector<std::uint8_t> buffer_;
    std::atomic<std::uint64_t> completedRecords_{0};
    std::atomic<std::uint64_t> durableRecords_{0};
    DurablePart durable_;  // guarded by fileLock_; written by the writing side only
    std::vector<std::filesystem::path> completedFiles_;
    std::thread writer_;
};

}  // namespace korvane
