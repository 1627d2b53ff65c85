#include "CaptureRecorder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <limits>
#include <new>

#include "ByteCounter.h"
#include "CaptureFileError.h"
#include "CaptureFileFormat.h"
#include "FileSaving.h"
#include "LineSettingsAccess.h"
#include "MarksBlock.h"
#include "RecordEncoding.h"
#include "RecordStore.h"
#include "RecordingTarget.h"
#include "SpanWriter.h"
#include "TickCounter.h"
#include "VectorWriter.h"
#include "WallClockTrailer.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;
using Cause = CaptureFileError::Cause;

// How much less the recorder thread weighs than the capture threads where processors are busy.
constexpr int kRecorderNice = 5;
constexpr std::size_t kWriteChunk = 256 * 1024;
// The tag of a part's first record carries the class name, later tags take kTagSize. partBytes_ is
// summed from these sizes and later says where the start time goes, so they must match what
// WriteRecordTag writes.
constexpr std::uint64_t kClassEntrySize = 2 + 2 + 2 + captureFile::kClassName.size();
constexpr std::uint64_t kTagSize = 2;

[[noreturn]] void ThrowErrno(const std::string& what) {
    throw CaptureFileError(Cause::WriteFailed, 0, what + ": " + std::strerror(errno));
}

[[noreturn]] void Refuse(const std::string& why) {
    throw CaptureFileError(Cause::WriteFailed, 0, why);
}

// A limit of 0 means none, and a journal stays one file whatever its limits say.
bool IsRotating(const CaptureRecorder::Plan& plan) {
    return !plan.journal && (plan.rotateBytes != 0 || plan.rotateAge.count() != 0);
}

}  // namespace

CaptureRecorder::CaptureRecorder(Plan plan, const LineSettingsAccess& lines,
                                 std::int64_t counterFrequency)
    : plan_(std::move(plan)),
      lines_(lines),
      counterFrequency_(counterFrequency),
      firstPart_(!IsRotating(plan_)     ? 1
                 : plan_.firstPart != 0 ? plan_.firstPart
                                        : recordingTarget::FirstFreePart(plan_.target)) {
    partIndex_ = firstPart_ - 1;
    if (!plan_.journal) {
        recordingTarget::CheckLinkTarget(Rotating() ? PartName(plan_.target, firstPart_)
                                                    : plan_.target);
    }
    buffer_.reserve(kWriteChunk + 64 * 1024);
    OpenPart();
    writer_ = std::thread([this] { Run(); });
}

// Without Finish before it, this leaves the file under its temporary name with the count still 0,
// so it reads as an interrupted recording.
CaptureRecorder::~CaptureRecorder() {
    Leave();
}

std::filesystem::path CaptureRecorder::PartName(const std::filesystem::path& target,
                                                unsigned index) {
    return recordingTarget::PartName(target, index);
}

bool CaptureRecorder::Rotating() const {
    return IsRotating(plan_);
}

std::filesystem::path CaptureRecorder::PartTarget() const {
    return Rotating() ? PartName(plan_.target, partIndex_) : plan_.target;
}

void CaptureRecorder::TakeBacklog(RecordSnapshot backlog) {
    {
        const std::lock_guard lock(queueLock_);
        if (backlog.wallClock) {
            wallClock_ = backlog.wallClock;
        }
        firstNumber_ = backlog.first;
        marks_ = std::move(backlog.marks);
        marksChanged_ = true;
        if (backlog.size() == 0 || failed_.load(std::memory_order_relaxed) || stopping_) {
            return;
        }
        backlog_ = std::move(backlog);
    }
    queueReady_.notify_all();
}

void CaptureRecorder::Append(const CKovBloc& record) {
    const std::lock_guard lock(queueLock_);
    if (failed_.load(std::memory_order_relaxed) || full_.load(std::memory_order_relaxed) ||
        stopping_) {
        return;
    }
    const std::size_t before = queued_.size();
    try {
        if (!wallClock_) {
            wallClock_ = WallClock::Now(CurrentTickCounter().Now());
        }
        // Sized first, then written into its room: a capture thread waits for this (it holds
        // documentLock), so no byte is appended one at a time.
        ByteCounter size;
        recordEncoding::WriteRecordBody(size, record);
        queuedSizes_.push_back(static_cast<std::uint32_t>(size.Count()));
        queued_.resize(before + size.Count());
        SpanWriter out(queued_.data() + before);
        recordEncoding::WriteRecordBody(out, record);
    } catch (const std::bad_alloc&) {
        problem_ = "out of memory for the recording's queue";
        failed_ = true;
        queued_ = {};
        queuedSizes_ = {};
        return;
    }
    if (queued_.size() > plan_.queueLimit) {
        problem_ = "the disk cannot keep up with the capture";
        failed_ = true;
        queued_ = {};
        queuedSizes_ = {};
    }
}

std::size_t CaptureRecorder::QueuedBytes() const {
    const std::lock_guard lock(queueLock_);
    return queued_.size();
}

void CaptureRecorder::Mark(std::uint64_t number, const std::string& text) {
    const std::lock_guard lock(queueLock_);
    try {
        marks_.Set(number, text);
        marksChanged_ = true;
    } catch (const std::bad_alloc&) {
        // The mark stays the document's alone; the records are what the recording keeps safe.
    }
}

void CaptureRecorder::Unmark(std::uint64_t number) {
    const std::lock_guard lock(queueLock_);
    marksChanged_ = marks_.Remove(number) || marksChanged_;
}

std::filesystem::path CaptureRecorder::MarksBeside(const std::filesystem::path& partial) {
    return std::filesystem::path(partial.string() + ".marks");
}

void CaptureRecorder::KeepMarksBeside() {
    std::vector<std::uint8_t> block;
    {
        const std::lock_guard lock(queueLock_);
        if (!marksChanged_ || partial_.empty()) {
            return;
        }
        marksChanged_ = false;
        VectorWriter out(block);
        const std::uint64_t first = firstNumber_ + completedRecords_.load();
        marksBlock::Write(out, marks_, first, std::numeric_limits<std::uint64_t>::max() - first);
    }
    // Best effort: the records are what the recording keeps safe; a mark lost with a crash is
    // only a mark.
    const std::filesystem::path beside = MarksBeside(partial_);
    if (block.empty()) {
        (void)::unlink(beside.c_str());
        return;
    }
    const std::string writing = beside.string() + ".new";
    const int fd = ::open(writing.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return;
    }
    bool written = true;
    try {
        fileSaving::WriteAll(fd, block.data(), block.size());
    } catch (const CaptureFileError&) {
        written = false;
    }
    written = ::close(fd) == 0 && written;
    if (!written || ::rename(writing.c_str(), beside.c_str()) != 0) {
        (void)::unlink(writing.c_str());
    }
}

// Encodes the backlog in slices, so that memory holds at most 4096 encoded records here and a
// Discard or failure is noticed between slices. A backlog of 10000 goes out as 4096, 4096 and
// 1808.
void CaptureRecorder::WriteBacklog(RecordSnapshot backlog) {
    constexpr std::uint64_t kSlice = 4096;
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> sizes;
    CKovBloc record(0);
    for (std::uint64_t number = backlog.first; number < backlog.end;) {
        // WriteBatch can fail the recording without throwing, so failed_ has to be looked at as
        // well.
        if (abandon_ || failed_) {
            return;
        }
        const std::uint64_t end = std::min(backlog.end, number + kSlice);
        for (; number < end; ++number) {
            backlog.store->CopyInto(number, record);
            const std::size_t before = bytes.size();
            VectorWriter out(bytes);
            recordEncoding::WriteRecordBody(out, record);
            sizes.push_back(static_cast<std::uint32_t>(bytes.size() - before));
        }
        WriteBatch(bytes, sizes);
        bytes.clear();
        sizes.clear();
    }
}

std::optional<std::string> CaptureRecorder::Problem() const {
    const std::lock_guard lock(queueLock_);
    return problem_;
}

std::vector<std::filesystem::path> CaptureRecorder::CompletedFiles() const {
    const std::lock_guard lock(fileLock_);
    return completedFiles_;
}

CaptureRecorder::DurablePart CaptureRecorder::Durable() const {
    const std::lock_guard lock(fileLock_);
    return durable_;
}

// Empty between the completion of one part and the opening of the next.
std::filesystem::path CaptureRecorder::CurrentFile() const {
    const std::lock_guard lock(fileLock_);
    return partial_;
}

unsigned CaptureRecorder::PartIndex() const {
    const std::lock_guard lock(fileLock_);
    return partIndex_ == completedIndex_ ? partIndex_ + 1 : partIndex_;
}

std::filesystem::path CaptureRecorder::CurrentTarget() const {
    // The name depends on partIndex_, which the writer thread changes under this lock.
    const std::lock_guard lock(fileLock_);
    return PartTarget();
}

void CaptureRecorder::Fail(const std::string& reason) {
    const std::lock_guard lock(queueLock_);
    // The first reason is kept: later failures are often only its consequences.
    if (!problem_) {
        problem_ = reason;
    }
    failed_ = true;
    queued_ = {};
    queuedSizes_ = {};
}

void CaptureRecorder::Run() {
    // Where the processors are busy, the capture threads come first: a byte the line delivers
    // must be read before the port's buffer overflows, while a batch the recorder writes a few
    // milliseconds later loses nothing (the queue holds it). The thread's priority only drops,
    // which needs no privilege; where it cannot, nothing else changes.
    (void)::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), kRecorderNice);
    std::vector<std::uint8_t> bytes;
    std::vector<std::uint32_t> sizes;
    for (;;) {
        bool stop = false;
        std::optional<RecordSnapshot> backlog;
        {
            std::unique_lock lock(queueLock_);
            queueReady_.wait_for(lock, plan_.writePeriod,
                                 [this] { return stopping_ || backlog_.has_value(); });
            backlog.swap(backlog_);
            if (!backlog) {
                // The queue follows the backlog: it is taken once the backlog is written.
                bytes.swap(queued_);
                sizes.swap(queuedSizes_);
            }
            stop = stopping_ && !backlog;
        }
        if (abandon_) {
            return;
        }
        if (!failed_) {
            try {
                if (backlog) {
                    WriteBacklog(std::move(*backlog));
                }
                WriteBatch(bytes, sizes);
                FlushBuffer();
                KeepMarksBeside();  // after the records they refer to
                const auto now = Clock::now();
                if (unsynced_) {
                    // The disk starts on what was just written, so that neither the next sync
                    // nor the file's completion has a capture's worth of pages to write at once.
                    (void)::sync_file_range(file_.get(), 0, 0, SYNC_FILE_RANGE_WRITE);
                }
                if (unsynced_ &&
                    (now - lastSync_ >= plan_.syncPeriod ||
                     (plan_.syncBytes != 0 && partBytes_ - durable_.end >= plan_.syncBytes))) {
                    UpdateLineSettings();
                    if (::fdatasync(file_.get()) != 0) {
                        ThrowErrno("cannot write " + partial_.string());
                    }
                    lastSync_ = now;
                    unsynced_ = false;
                    {
                        const std::lock_guard lock(fileLock_);
                        durable_.records = partRecords_;
                        durable_.end = partBytes_;
                    }
                    durableRecords_ = completedRecords_ + partRecords_;
                }
                if (!plan_.journal && plan_.rotateAge.count() != 0 && file_.IsOpen() &&
                    now - partStarted_ >= plan_.rotateAge) {
                    CompletePart();
                }
            } catch (const CaptureFileError& error) {
                Fail(error.detail());
            } catch (const std::bad_alloc&) {
                Fail("out of memory for the recording");
            }
        }
        bytes.clear();
        sizes.clear();
        if (stop) {
            return;
        }
    }
}

void CaptureRecorder::WriteBatch(const std::vector<std::uint8_t>& bytes,
                                 const std::vector<std::uint32_t>& sizes) {
    const bool rotating = Rotating();
    std::size_t offset = 0;
    for (const std::uint32_t size : sizes) {
        if (file_.IsOpen() && partRecords_ > 0) {
            // The start time follows the last record of a completed part: a part's size counts it.
            const std::uint64_t entry = kTagSize + size + wallClockTrailer::kSize;
            const bool full = partRecords_ >= plan_.maxRecords ||
                              (plan_.rotateBytes != 0 && partBytes_ + entry > plan_.rotateBytes);
            if (full && !rotating) {
                if (plan_.journal) {
                    Fail("too many records for one capture file");
                } else {
                    full_ = true;  // the records after those the file holds are not recorded
                }
                return;
            }
            if (full) {
                CompletePart();
            }
        }
        if (!file_.IsOpen()) {
            OpenPart();
        }
        VectorWriter out(buffer_);
        recordEncoding::WriteRecordTag(out, partRecords_ == 0);
        out.Bytes(bytes.data() + offset, size);
        partBytes_ += (partRecords_ == 0 ? kClassEntrySize : kTagSize) + size;
        ++partRecords_;
        offset += size;
        if (buffer_.size() >= kWriteChunk) {
            FlushBuffer();
        }
    }
}

void CaptureRecorder::FlushBuffer() {
    if (buffer_.empty()) {
        return;
    }
    try {
        fileSaving::WriteAll(file_.get(), buffer_.data(), buffer_.size());
    } catch (const CaptureFileError& error) {
        // Part of these bytes may be in the file already, so they must not be written a second
        // time by a later flush.
        buffer_.clear();
        throw CaptureFileError(Cause::WriteFailed, 0,
                               "cannot write " + partial_.string() + ": " + error.detail());
    }
    buffer_.clear();
    unsynced_ = true;
}

// Brings the line settings in the header up to date, in place, when they differ from those written
// last. Each channel takes 7 bytes, 4 for the baud rate and one for each other setting, and this
// layout must stay that of the header.
void CaptureRecorder::UpdateLineSettings() {
    LineSettings now[LineSettingsAccess::kChannelCount];
    bool changed = false;
    for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
        now[channel] = lines_.GetLineSettings(channel);
        changed |= !(now[channel] == headerLines_[channel]);
    }
    if (!changed) {
        return;
    }
    std::vector<std::uint8_t> bytes;
    VectorWriter out(bytes);
    for (const LineSettings& settings : now) {
        out.U32(settings.baudRate);
        out.U8(settings.byteSize);
        out.U8(settings.parity);
        out.U8(settings.stopBits);
    }
    fileSaving::WriteAllAt(file_.get(), bytes.data(), bytes.size(),
                           captureFile::kLineSettingsOffset);
    std::copy(std::begin(now), std::end(now), std::begin(headerLines_));
}

void CaptureRecorder::CompletePart() {
    FlushBuffer();
    UpdateLineSettings();
    std::vector<std::uint8_t> count;
    VectorWriter out(count);
    if (partRecords_ == 0) {
        // No record: the count in its short form, as any save of an empty capture writes it.
        if (::ftruncate(file_.get(), static_cast<off_t>(captureFile::kCountOffset)) != 0) {
            ThrowErrno("cannot write " + partial_.string());
        }
        out.U16(0);
        fileSaving::WriteAllAt(file_.get(), count.data(), count.size(), captureFile::kCountOffset);
    } else {
        // After the last record: the marks of the part's records, then the start time.
        std::vector<std::uint8_t> trailers;
        {
            const std::lock_guard lock(queueLock_);
            VectorWriter marks(trailers);
            marksBlock::Write(marks, marks_, firstNumber_ + completedRecords_.load(), partRecords_);
            if (wallClock_) {
                const auto block = wallClockTrailer::Encode(*wallClock_);
                trailers.insert(trailers.end(), block.begin(), block.end());
            }
        }
        if (!trailers.empty()) {
            fileSaving::WriteAllAt(file_.get(), trailers.data(), trailers.size(), partBytes_);
        }
        out.U32(static_cast<std::uint32_t>(partRecords_));
        fileSaving::WriteAllAt(file_.get(), count.data(), count.size(),
                               captureFile::kCountOffset + 2);
    }
    std::filesystem::path name = PartTarget();
    const std::filesystem::path beside = MarksBeside(partial_);
    try {
        if (Rotating()) {
            name = CommitPart();
        } else {
            const std::filesystem::path target = fileSaving::ResolveTarget(name);
            fileSaving::AdoptMode(file_.get(), target);
            fileSaving::CommitRename(file_.Release(), partial_, target);
        }
    } catch (const CaptureFileError& error) {
        throw CaptureFileError(Cause::WriteFailed, 0,
                               "cannot complete " + name.string() + ": " + error.detail());
    }
    (void)::unlink(beside.c_str());  // the completed file keeps its marks itself
    completedRecords_ += partRecords_;
    durableRecords_ = completedRecords_.load();
    partRecords_ = 0;
    {
        const std::lock_guard lock(queueLock_);
        marksChanged_ = true;  // the next part's, beside it
    }
    const std::lock_guard lock(fileLock_);
    completedFiles_.push_back(name);
    completedIndex_ = partIndex_;
    partial_.clear();
    durable_ = {};
}

std::filesystem::path CaptureRecorder::CommitPart() {
    // The contents must be on disk before the rename, or a crash could leave a finished name on an
    // incomplete part.
    if (::fsync(file_.get()) != 0) {
        Refuse(std::strerror(errno));
    }
    // Renamed while still open, as any save: the lock holds until the part has its name. A part
    // never replaces a file, also not one made since the recording started: the next number is
    // taken then.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const std::filesystem::path name = PartTarget();
        if (fileSaving::RenameNew(partial_, name)) {
            if (::close(file_.Release()) != 0) {
                Refuse(std::strerror(errno));
            }
            fileSaving::SyncDirectoryOf(name);
            return name;
        }
        const std::lock_guard lock(fileLock_);
        // If part 3's name is taken, the part becomes 4, and the next OpenPart counts on from
        // there. The lock is for CurrentTarget, which reads the number.
        ++partIndex_;
    }
    Refuse("the next 1000 part names are taken");
}

// Lets the writer thread write what is queued, unless the recording failed or is abandoned, and
// waits for it. A second call finds no thread to join and does nothing more.
void CaptureRecorder::Stop() {
    {
        const std::lock_guard lock(queueLock_);
        stopping_ = true;
    }
    queueReady_.notify_all();
    if (writer_.joinable()) {
        writer_.join();
    }
}

bool CaptureRecorder::Finish(std::string& error) {
    Stop();
    if (!failed_ && file_.IsOpen() && !plan_.journal) {
        try {
            CompletePart();
        } catch (const CaptureFileError& failure) {
            Fail(failure.detail());
        } catch (const std::bad_alloc&) {
            Fail("out of memory for the recording");
        }
    }
    if (const auto problem = Problem()) {
        error = *problem;
        return false;
    }
    return true;
}

void CaptureRecorder::Discard() {
    abandon_ = true;
    Stop();
    file_.Reset();
    const std::lock_guard lock(fileLock_);
    if (!partial_.empty()) {
        ::unlink(partial_.c_str());
        (void)::unlink(MarksBeside(partial_).c_str());
        partial_.clear();
    }
}

void CaptureRecorder::Leave() {
    Stop();
    file_.Reset();
}

void CaptureRecorder::OpenPart() {
    {
        const std::lock_guard lock(fileLock_);
        ++partIndex_;
    }
    const std::filesystem::path target = PartTarget();
    std::filesystem::path name;
    int fd = -1;
    for (int attempt = 1; attempt <= 100 && fd < 0; ++attempt) {
        name = target;
        if (!plan_.journal) {
            char suffix[32];
            std::snprintf(suffix, sizeof suffix, attempt == 1 ? ".partial" : ".%d.partial",
                          attempt);
            name += suffix;
        }
        fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno == ENAMETOOLONG && !plan_.journal) {
            // A target near the file system's name limit: a short name of its own instead.
            char shortName[64];
            std::snprintf(shortName, sizeof shortName, "korvane-%d-%u-%d.kov.partial",
                          static_cast<int>(::getpid()), partIndex_, attempt);
            name = target.parent_path() / shortName;
            fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        }
        if (fd < 0 && (errno != EEXIST || plan_.journal)) {
            ThrowErrno("cannot create " + name.string());
        }
    }
    if (fd < 0) {
        ThrowErrno("cannot create " + name.string());
    }
    FileHandle file(fd);
    try {
        // Held while recording: a file whose lock can be taken was left by a recording that
        // ended without finishing.
        (void)::flock(file.get(), LOCK_EX | LOCK_NB);
        std::vector<std::uint8_t> header;
        VectorWriter out(header);
        recordEncoding::WriteHeader(out, lines_, counterFrequency_);
        out.U16(captureFile::kCountEscape16);
        out.U32(0);  // the mark of a recording in progress
        fileSaving::WriteAll(file.get(), header.data(), header.size());
        if (::fdatasync(file.get()) != 0) {
            ThrowErrno("cannot write " + name.string());
        }
        fileSaving::SyncDirectoryOf(name);
        partBytes_ = header.size();
    } catch (...) {
        file.Reset();
        ::unlink(name.c_str());
        throw;
    }
    for (int channel = 0; channel < LineSettingsAccess::kChannelCount; ++channel) {
        headerLines_[channel] = lines_.GetLineSettings(channel);
    }
    partRecords_ = 0;
    partStarted_ = Clock::now();
    lastSync_ = partStarted_;
    unsynced_ = false;
    const std::lock_guard lock(fileLock_);
    file_ = std::move(file);
    partial_ = name;
    durable_ = {name, 0, partBytes_, partBytes_};
}

}  // namespace korvane
