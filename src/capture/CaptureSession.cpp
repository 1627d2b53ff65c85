#include "CaptureSession.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <new>
#include <utility>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "ChannelSettings.h"
#include "RecordingDirectory.h"
#include "RecordingTarget.h"

namespace korvane {

namespace {

// A name in `directory` for the file `name` that no file has yet.
std::filesystem::path FreeName(const std::filesystem::path& directory,
                               const std::filesystem::path& name) {
    std::filesystem::path candidate = directory / name;
    std::error_code error;
    // If "a.cap" exists, "a-2.cap" is tried, then "a-3.cap", with -999 as the last number. A check
    // that fails with an error counts as no file, which ends the search.
    for (int n = 2; std::filesystem::exists(candidate, error) && n < 1000; ++n) {
        char number[16];
        std::snprintf(number, sizeof number, "-%d", n);
        candidate = directory / name.stem();
        candidate += number;
        candidate += name.extension();
    }
    return candidate;
}

// The name the parts of a recording in `folder` that starts now are made after:
// "capture-YYYYMMDD-HHMMSS.kov" (local time), or "...-2.kov" and on when parts of that name are
// there already, so that two captures never share a sequence of parts.
std::filesystem::path NewPartsTarget(const std::filesystem::path& folder) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "capture-%Y%m%d-%H%M%S", &local);
    std::filesystem::path target = folder / (std::string(stamp) + ".kov");
    for (int n = 2; recordingTarget::FirstFreePart(target) != 1 && n < 1000; ++n) {
        target = folder / (std::string(stamp) + "-" + std::to_string(n) + ".kov");
    }
    return target;
}

// Whether the channel's capture thread has left by itself with something to tell, a failure or
// a lost port: Poll tells it and closes the channel.
bool EndedWithNews(const CKorvaneDevice& device) {
    return device.IsCapturing() && device.CaptureEnded() &&
           (!device.FailureReason().empty() || !device.LostReason().empty());
}

}  // namespace

CaptureSession::CaptureSession(ApplicationCore& core, CKorvaneDoc& doc) : core_(core), doc_(doc) {}

CaptureSession::~CaptureSession() {
    // Stopping flushes the last records into the document, so it comes while the recording is
    // still attached.
    StopChannels();
    recording_.reset();  // detached, its file left as an interrupted capture
}

std::optional<CaptureSession::OpenFailure> CaptureSession::OpenChannels() {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // If Channel 2 cannot open, Channel 1 is closed again: the caller gets every enabled
        // channel or none.
        if (core_.enabled[channel] && !core_.Device(channel).Open(core_.portNumber[channel])) {
            const CKorvaneDevice& device = core_.Device(channel);
            OpenFailure failure{channel, core_.portNumber[channel], device.DevicePath(),
                                device.LastError()};
            StopChannels();
            return failure;
        }
    }
    lostShown_ = {};
    return std::nullopt;
}

bool CaptureSession::StartChannels() {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        // An enabled channel whose port is not open is passed over, not treated as a failure.
        if (core_.enabled[channel] && core_.Device(channel).IsOpen() &&
            !core_.Device(channel).StartCapture()) {
            StopChannels();
            return false;
        }
    }
    return true;
}

void CaptureSession::StopChannels() {
    core_.StopChannels();
}

bool CaptureSession::AnyPortOpen() const {
    return core_.Device(0).IsOpen() || core_.Device(1).IsOpen();
}

bool CaptureSession::AnyCapturing() const {
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const CKorvaneDevice& device = core_.Device(channel);
        // A channel that ended counts until its end is told, so that a holder that stops once
        // nothing captures has told every end first.
        if (core_.enabled[channel] && device.IsOpen() &&
            (!device.CaptureEnded() || EndedWithNews(device))) {
            return true;
        }
    }
    return false;
}

std::optional<std::string> CaptureSession::StartJournal(const std::filesystem::path& directory) {
    if (recording_) {
        return std::nullopt;
    }
    if (!RecordingDirectory::Ensure(directory)) {
        return "Cannot create " + directory.string() + ": the capture is only in memory.";
    }
    CaptureRecorder::Plan plan;
    plan.target = RecordingDirectory::NewRecordingName(directory);
    plan.journal = true;
    try {
        recording_ = std::make_unique<AttachedRecording>(
            doc_, std::make_unique<CaptureRecorder>(plan, core_, doc_.counterFrequency));
    } catch (const CaptureFileError& error) {
        return "Cannot record the capture (" + error.detail() + "): it is only in memory.";
    }
    journal_ = true;
    partsRunning_ = false;
    return std::nullopt;
}

std::optional<std::string> CaptureSession::StartParts(const std::filesystem::path& folder,
                                                      const RotationSettings& rotation) {
    if (recording_ && !journal_) {
        return std::nullopt;
    }
    if (!RecordingDirectory::Ensure(folder)) {
        return "Cannot create " + folder.string() + " for the capture's files.";
    }
    // A journal of the capture goes once the parts have taken over what it held.
    std::unique_ptr<AttachedRecording> journal = std::move(recording_);
    CaptureRecorder::Plan plan;
    plan.target = NewPartsTarget(folder);
    plan.rotateBytes = rotation.RotateBytes();
    plan.rotateAge = rotation.RotateAge();
    const std::uint64_t from = std::max(savedRecords_, RecordsInParts());
    const std::uint64_t first = doc_.Snapshot().first + from;
    try {
        recording_ = std::make_unique<AttachedRecording>(
            doc_, std::make_unique<CaptureRecorder>(plan, core_, doc_.counterFrequency), first);
    } catch (const CaptureFileError& error) {
        recording_ = std::move(journal);  // still attached: nothing was made
        return "Cannot record the capture in " + folder.string() + " (" + error.detail() + ").";
    }
    if (journal) {
        journal->Discard();
    }
    journal_ = false;
    partsRunning_ = true;
    if (!parts_) {
        parts_.emplace();
    }
    parts_->SetKeep(rotation.keep);
    partsFrom_ = from;
    released_ = 0;
    outputPlan_ = plan;
    outputFirst_ = first;
    earlierRecords_ = 0;
    earlierFiles_.clear();
    lastRetry_ = std::chrono::steady_clock::now();
    resumption_.reset();
    return std::nullopt;
}

void CaptureSession::StartOutput(const CaptureRecorder::Plan& plan) {
    EndRecording(true);
    outputFirst_ = doc_.Snapshot().first;
    CaptureRecorder::Plan recorded = plan;
    if (!Rotates(plan)) {
        // Records leave memory once they are on the disk for sure: a fast capture has them
        // there a few megabytes after they arrive, not only once a second.
        recorded.syncBytes = kSyncBytes;
    }
    recording_ = std::make_unique<AttachedRecording>(
        doc_, std::make_unique<CaptureRecorder>(recorded, core_, doc_.counterFrequency));
    journal_ = false;
    partsRunning_ = false;
    released_ = 0;
    outputPlan_ = plan;
    earlierRecords_ = 0;
    earlierFiles_.clear();
    lastRetry_ = std::chrono::steady_clock::now();
    resumption_.reset();
}

const CaptureRecorder* CaptureSession::Recorder() const {
    return recording_ ? &recording_->Recorder() : nullptr;
}

std::filesystem::path CaptureSession::RecordingFile() const {
    return recording_ ? recording_->Recorder().CurrentFile() : std::filesystem::path();
}

std::optional<std::string> CaptureSession::RecordingProblem() const {
    if (!recording_) {
        return std::nullopt;
    }
    const auto problem = recording_->Recorder().Problem();
    if (!problem) {
        return std::nullopt;
    }
    return "Recording to disk stopped (" + *problem + "): the capture is only in memory." +
           (journal_ || partsRunning_ ? " Save it." : " It is saved when the capture ends.");
}

bool CaptureSession::RecordingFull() const {
    return recording_ && !journal_ && recording_->Recorder().Full();
}

std::optional<std::string> CaptureSession::TakeResumption() {
    return std::exchange(resumption_, std::nullopt);
}

void CaptureSession::EndRecording(bool keepFile) {
    if (!recording_) {
        return;
    }
    if (partsRunning_) {
        partsRunning_ = false;
        partsHeld_ = partsFrom_ +
                     CompleteParts(std::move(recording_), earlierRecords_, earlierFiles_, *parts_);
        earlierRecords_ = 0;
        earlierFiles_.clear();
        return;
    }
    if (keepFile) {
        recording_->Leave();
    } else {
        recording_->Discard();
    }
    recording_.reset();
}

void CaptureSession::EndRecordingIfDone() {
    // A channel waiting for its device counts as open and so keeps the recording, as do records
    // not yet saved.
    if (!AnyPortOpen() && !HasUnsavedRecords()) {
        EndRecording();
    }
}

std::optional<std::string> CaptureSession::ClearCapture(
    const std::filesystem::path& journalDirectory, const std::optional<PartsPlan>& parts) {
    // While the ports capture, the new capture gets a journal of its own before the old one goes:
    // records that arrive meanwhile are in both. The old one is detached whatever happens to the
    // new one; when the new one cannot start beside it (a full disk), it goes first and the new
    // one is tried again. The old capture's parts are completed with what it held as it went.
    std::unique_ptr<AttachedRecording> old = std::move(recording_);
    const bool oldParts = std::exchange(partsRunning_, false);
    std::optional<RotatedParts> oldFiles = std::exchange(parts_, std::nullopt);
    const std::uint64_t oldEarlierRecords = std::exchange(earlierRecords_, 0);
    const std::vector<std::filesystem::path> oldEarlierFiles = std::exchange(earlierFiles_, {});
    if (old) {
        old->Detach();
    }
    (void)doc_.OnNewDocument();
    savedRecords_ = 0;
    released_ = 0;
    loaded_ = false;
    partsHeld_ = 0;
    partsFrom_ = 0;
    const auto endOld = [&] {
        if (old && oldParts) {
            (void)CompleteParts(std::move(old), oldEarlierRecords, oldEarlierFiles, *oldFiles);
        } else if (old) {
            old->Discard();
        }
        old.reset();
    };
    const auto start = [&] {
        return parts ? StartParts(parts->folder, parts->rotation) : StartJournal(journalDirectory);
    };
    std::optional<std::string> problem;
    if (AnyPortOpen()) {
        problem = start();
        if (problem && old) {
            endOld();
            problem = start();
        }
    }
    endOld();
    return problem;
}

void CaptureSession::MarkLoaded(bool loaded) {
    loaded_ = loaded;
    if (loaded) {
        // A capture from a file: parts of the one it replaced are no longer its own.
        parts_.reset();
        partsHeld_ = 0;
        partsFrom_ = 0;
    }
}

bool CaptureSession::HasUnsavedRecords() const {
    return RecordCount() > std::max(savedRecords_, RecordsInParts());
}

std::uint64_t CaptureSession::RecordsInParts() const {
    if (!IsRecordingParts()) {
        return partsHeld_;
    }
    // While the recording keeps the capture, every record reaches a part.
    return recording_->Recorder().Problem() ? partsFrom_ + CompletedRecords() : RecordCount();
}

std::uint64_t CaptureSession::CompleteParts(std::unique_ptr<AttachedRecording> recording,
                                            std::uint64_t earlierRecords,
                                            const std::vector<std::filesystem::path>& earlierFiles,
                                            RotatedParts& parts) {
    std::string problem;
    (void)recording->Finish(problem);  // a part that fails stays as an interrupted capture
    parts.Add(earlierFiles);
    parts.Add(recording->Recorder().CompletedFiles());
    parts.Prune();
    return earlierRecords + recording->Recorder().CompletedRecords();
}

std::uint64_t CaptureSession::RecordCount() const {
    // Capture threads may be working on the document, so even its size is read under the lock.
    const std::lock_guard lock(doc_.documentLock);
    return doc_.allRecords.size();
}

std::uint64_t CaptureSession::SaveTo(const std::filesystem::path& path) const {
    try {
        return CaptureFile::Save(path, doc_, core_);
    } catch (const std::bad_alloc&) {
        // The file that was there stays as it was (the save writes beside it).
        throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, "out of memory");
    }
}

std::uint64_t CaptureSession::SaveJoined(const std::filesystem::path& path,
                                         const CaptureRecorder::DurablePart& durable) const {
    RecordSnapshot rest = doc_.Snapshot();
    // Memory holds every record from the first the file does not (none after it was released).
    rest.first = std::min(rest.end, std::max(rest.first, outputFirst_ + durable.records));
    try {
        return CaptureFile::SaveJoined(path, durable.file, durable.records, durable.begin,
                                       durable.end, rest, core_);
    } catch (const std::bad_alloc&) {
        throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, "out of memory");
    }
}

CaptureSession::ChannelReport CaptureSession::Report(int channel, ChannelReport::Kind kind,
                                                     const std::string& what,
                                                     const std::string& detail) const {
    const std::string name = "channel " + std::to_string(channel + 1);
    const std::string place = "COM" + std::to_string(core_.portNumber[channel]) + ", " +
                              core_.Device(channel).DevicePath();
    // Both texts tell the same, with the place in the middle or at the end: "Port lost on channel
    // 1 (COM1, path): detail" and "Port lost on channel 1: detail (COM1, path)".
    return {channel, kind, what + " on " + name + " (" + place + "): " + detail,
            what + " on " + name + ": " + detail + " (" + place + ")"};
}

std::vector<CaptureSession::ChannelReport> CaptureSession::Poll(bool displayed) {
    std::vector<ChannelReport> reports;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        CKorvaneDevice& device = core_.Device(channel);
        const std::string reason = device.LostReason();
        bool& shown = lostShown_[static_cast<std::size_t>(channel)];
        if (device.WaitingForDevice()) {
            if (!shown) {
                reports.push_back(Report(channel, ChannelReport::Kind::Waiting,
                                         std::string(CKovBloc::kPortLost),
                                         reason + ". Waiting for the device to come back."));
                shown = true;
            }
            continue;
        }
        if (shown && reason.empty() && device.IsOpen()) {
            reports.push_back(
                Report(channel, ChannelReport::Kind::Back, "Port back", "capturing again."));
            shown = false;
            continue;
        }
        if (!EndedWithNews(device)) {
            continue;
        }
        if (const std::string failure = device.FailureReason(); !failure.empty()) {
            reports.push_back(Report(channel, ChannelReport::Kind::Failed, "Capture stopped",
                                     failure + ". What was captured is kept."));
        } else {
            reports.push_back(Report(channel, ChannelReport::Kind::Lost,
                                     std::string(CKovBloc::kPortLost),
                                     reason + ". Capture stopped on this channel."));
        }
        shown = false;
        (void)device.Close();
    }
    if (!displayed) {
        const std::lock_guard lock(doc_.documentLock);
        doc_.transientRecords.clear();
    }
    ReleaseCompleted();
    RetryRecording();
    if (IsRecordingParts()) {
        parts_->Prune(CompletedFiles());
    }
    return reports;
}

void CaptureSession::ReleaseCompleted() {
    // The window keeps every record of its parts: it shows the whole capture.
    if (!recording_ || journal_ || partsRunning_ || !outputPlan_) {
        return;
    }
    // Records in completed files need no place in memory any more, nor, in a recording into one
    // file, those flushed to it: a failed recording is saved from what its file holds for sure
    // and memory (see FinishOutput). A rotating recording that stopped goes on from the first
    // record no completed part holds, which memory keeps for it.
    std::uint64_t held =
        Rotates(*outputPlan_) ? CompletedRecords() : recording_->Recorder().DurableRecords();
    if (keepFrom_) {
        held = std::min(held, *keepFrom_ > outputFirst_ ? *keepFrom_ - outputFirst_ : 0);
    }
    if (held > released_) {
        released_ += doc_.ReleaseOldest(held - released_);
    }
}

bool CaptureSession::Rotates(const CaptureRecorder::Plan& plan) {
    return plan.rotateBytes != 0 || plan.rotateAge.count() != 0;
}

std::uint64_t CaptureSession::CompletedRecords() const {
    return earlierRecords_ + (recording_ ? recording_->Recorder().CompletedRecords() : 0);
}

std::vector<std::filesystem::path> CaptureSession::CompletedFiles() const {
    std::vector<std::filesystem::path> files = earlierFiles_;
    if (recording_) {
        for (std::filesystem::path& file : recording_->Recorder().CompletedFiles()) {
            files.push_back(std::move(file));
        }
    }
    return files;
}

void CaptureSession::RetryRecording() {
    constexpr std::chrono::seconds kRetryPeriod{1};
    if (!recording_ || journal_ || !outputPlan_ || !Rotates(*outputPlan_) ||
        !recording_->Recorder().Problem()) {
        return;
    }
    const auto now = std::chrono::steady_clock::now();
    if (now - lastRetry_ < kRetryPeriod) {
        return;
    }
    lastRetry_ = now;
    // The stopped recorder keeps the part it stopped in until the new one has started that part
    // under a name of its own; then the stopped one's file goes (the new one holds all of it).
    CaptureRecorder& stopped = recording_->Recorder();
    CaptureRecorder::Plan plan = *outputPlan_;
    plan.firstPart = stopped.PartIndex();
    std::unique_ptr<AttachedRecording> resumed;
    try {
        resumed = std::make_unique<AttachedRecording>(
            doc_, std::make_unique<CaptureRecorder>(plan, core_, doc_.counterFrequency),
            outputFirst_ + CompletedRecords());
    } catch (const CaptureFileError&) {
        return;  // the disk still refuses: tried again later
    } catch (const std::bad_alloc&) {
        return;
    }
    earlierRecords_ += stopped.CompletedRecords();
    for (std::filesystem::path& file : stopped.CompletedFiles()) {
        earlierFiles_.push_back(std::move(file));
    }
    recording_->Discard();
    recording_ = std::move(resumed);
    // Named by the part it goes on with: its partial file may be complete already.
    resumption_ = "Recording to disk resumed: the capture goes on in " +
                  CaptureRecorder::PartName(plan.target, plan.firstPart).string() + ".";
}

std::string CaptureSession::SavedText(std::uint64_t records,
                                      const std::vector<std::filesystem::path>& files) {
    std::string text = std::to_string(records) + " records saved to ";
    if (files.size() == 1) {
        text += files.front().string();
    } else if (!files.empty()) {
        text += files.front().string() + " ... " + files.back().string() + " (" +
                std::to_string(files.size()) + " files)";
    } else {
        text += "no file";
    }
    return text;
}

CaptureSession::Outcome CaptureSession::FinishOutput() {
    Outcome outcome;
    if (!recording_) {
        return outcome;
    }
    CaptureRecorder& recorder = recording_->Recorder();
    std::string problem;
    if (recording_->Finish(problem)) {
        const auto files = CompletedFiles();
        outcome.saved = true;
        outcome.files = files;
        outcome.messages.push_back(SavedText(CompletedRecords(), files));
        recording_.reset();
        return outcome;
    }
    // The recording failed: the capture is in memory, but for what completed files hold, which
    // leaves memory first so that the saved file carries on where they end. In a recording into
    // one file, the records it holds for sure are saved from it, the rest from memory.
    {
        const std::lock_guard lock(doc_.documentLock);
        doc_.transientRecords.clear();
    }
    ReleaseCompleted();
    const CaptureRecorder::DurablePart durable =
        Rotates(*outputPlan_) ? CaptureRecorder::DurablePart{} : recorder.Durable();
    outcome.messages.push_back("the recording on disk failed (" + problem +
                               "); saving the capture from memory");
    const std::filesystem::path target = recorder.CurrentTarget();
    std::vector<std::filesystem::path> places{target};
    const std::filesystem::path state = RecordingDirectory::Default();
    if (!state.empty() && RecordingDirectory::Ensure(state)) {
        places.push_back(FreeName(state, target.filename()));
    }
    const char* temporary = std::getenv("TMPDIR");
    places.push_back(FreeName(temporary != nullptr && temporary[0] == '/' ? temporary : "/tmp",
                              target.filename()));
    std::string firstFailure;
    for (const std::filesystem::path& place : places) {
        try {
            const std::uint64_t saved =
                durable.records == 0 ? SaveTo(place) : SaveJoined(place, durable);
            recorder.Discard();  // everything it held that no completed file holds is saved
            outcome.files = CompletedFiles();
            outcome.files.push_back(place);
            if (place == target) {
                outcome.saved = true;
                outcome.messages.push_back(std::to_string(CompletedRecords() + saved) +
                                           " records saved to " + place.string());
            } else {
                outcome.messages.push_back("cannot save to " + target.string() + " (" +
                                           firstFailure + "); the capture was saved to " +
                                           place.string() + " instead");
            }
            recording_.reset();
            return outcome;
        } catch (const CaptureFileError& error) {
            if (firstFailure.empty()) {
                firstFailure = error.Describe();
            }
        } catch (const std::bad_alloc&) {
            if (firstFailure.empty()) {
                firstFailure = "out of memory";
            }
        }
    }
    std::string text = "the capture could not be saved anywhere (" + firstFailure + ")";
    if (const auto partial = recorder.CurrentFile(); !partial.empty()) {
        text += "; " + partial.string() +
                " holds what was recorded before the failure ('kovtool recover' saves it)";
    }
    outcome.messages.push_back(text);
    recording_.reset();  // the partial file stays
    return outcome;
}

}  // namespace korvane
