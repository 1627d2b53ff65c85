#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "AttachedRecording.h"
#include "CaptureRecorder.h"
#include "RotatedParts.h"
#include "RotationSettings.h"

namespace korvane {

class ApplicationCore;
class CKorvaneDoc;

// One capture's life apart from any window, the same for the window and `kovtool capture`:
// opening, starting and stopping the channels, the recording of the capture to disk and its
// attachment to the document, the release of records that the output recording holds (in
// completed files of a rotating recording, or flushed to the disk in a recording into one file),
// the save of what is only in memory when the recording fails, whether the
// capture holds records not saved, and what to tell the user when a port is lost, comes back or
// a channel stops by itself. The holder asks and shows; the session decides.
//
// Three kinds of recording: a journal (the window: records not saved yet are kept in the user's
// state directory until they are saved or dropped), the window's parts (a live capture recorded
// in rotating files of a folder, each saved once complete, while the window keeps every record)
// and an output (kovtool: the capture is recorded where the user asked, in parts when it
// rotates).
class CaptureSession {
  public:
    // A channel that could not be opened.
    struct OpenFailure {
        int channel = 0;  // 0 or 1
        std::int32_t port = 0;
        std::string device;
        std::string cause;
    };
    // What happened to a channel since the last Poll.
    struct ChannelReport {
        enum class Kind { Waiting, Back, Lost, Failed };
        int channel = 0;
        Kind kind = Kind::Waiting;
        std::string text;  // the sentence kovtool says: "Port lost on channel 1 (COM1, ...): ..."
        // The same words for a status line, what happened and why before where: "Port lost on
        // channel 1: device removed. Waiting for the device to come back. (COM1, /dev/ttyUSB0)".
        std::string notice;
    };
    // How an output recording ended.
    struct Outcome {
        bool saved = false;  // where the user asked
        // The files that hold the capture, in order.
        std::vector<std::filesystem::path> files;
        // The sentences to tell, in order (without a program's prefix).
        std::vector<std::string> messages;
    };

    CaptureSession(ApplicationCore& core, CKorvaneDoc& doc);
    // Stops both channels; a recording is left as an interrupted capture.
    ~CaptureSession();
    CaptureSession(const CaptureSession&) = delete;
    CaptureSession& operator=(const CaptureSession&) = delete;

    // Ports.
    // Opens every enabled channel; on the first failure closes what was opened and says which.
    [[nodiscard]] std::optional<OpenFailure> OpenChannels();
    // Starts the capture threads of the open channels; false (all closed) when one cannot start.
    [[nodiscard]] bool StartChannels();
    // Stops both channels and closes their ports; every record they read is in the capture.
    void StopChannels();
    [[nodiscard]] bool AnyPortOpen() const;
    // Whether any enabled channel still captures (or waits for its device to come back), or has
    // ended by itself and Poll has not told it yet.
    [[nodiscard]] bool AnyCapturing() const;

    // Recording. A journal in `directory` for the records not saved yet; when it cannot start,
    // the reason (the capture goes on in memory).
    [[nodiscard]] std::optional<std::string> StartJournal(const std::filesystem::path& directory);
    // The window's parts: the records from the first that no save and no earlier part holds go
    // into a rotating recording in `folder` (created when missing) named after the time it
    // starts, "capture-YYYYMMDD-HHMMSS-00001.kov", "-00002"... (a name no part in the folder has
    // yet). A journal of the capture goes once they hold what it held. The capture stays in
    // memory; every completed part is saved, and the part being recorded is completed when the
    // recording ends (EndRecording, ClearCapture). With `rotation.keep`, only the newest
    // completed parts of the capture stay. When it cannot start, the reason.
    [[nodiscard]] std::optional<std::string> StartParts(const std::filesystem::path& folder,
                                                        const RotationSettings& rotation);
    [[nodiscard]] bool IsRecordingParts() const { return recording_ != nullptr && partsRunning_; }
    // An output recording; throws CaptureFileError when its first file cannot be made.
    void StartOutput(const CaptureRecorder::Plan& plan);
    [[nodiscard]] bool IsRecording() const { return recording_ != nullptr; }
    // The recorder of the recording under way, or null.
    [[nodiscard]] const CaptureRecorder* Recorder() const;
    [[nodiscard]] std::filesystem::path RecordingFile() const;
    // Why the recording stopped keeping the capture, as a sentence; nothing while it keeps it.
    [[nodiscard]] std::optional<std::string> RecordingProblem() const;
    // An output recording into one file that holds as many records as one file can: the
    // capture should end (FinishOutput saves the file).
    [[nodiscard]] bool RecordingFull() const;
    // Once after a rotating recording that had stopped went back to disk (see Poll): the
    // sentence that says so.
    [[nodiscard]] std::optional<std::string> TakeResumption();
    // Ends the recording: its file is deleted, or kept as an interrupted capture. The window's
    // parts are completed instead.
    void EndRecording(bool keepFile = false);
    // Ends a journal once nothing needs it: ports closed and every record saved.
    void EndRecordingIfDone();

    // The capture. A new, empty capture; while the ports capture, a journal in `journalDirectory`
    // (or parts as StartParts in `parts->folder`) follows it at once, and the old journal goes
    // (the old parts are completed). The reason when the new one cannot start.
    struct PartsPlan {
        std::filesystem::path folder;
        RotationSettings rotation;
    };
    [[nodiscard]] std::optional<std::string> ClearCapture(
        const std::filesystem::path& journalDirectory,
        const std::optional<PartsPlan>& parts = std::nullopt);
    // The capture came from a file (opened or recovered): it never receives live records.
    void MarkLoaded(bool loaded);
    [[nodiscard]] bool IsLoaded() const { return loaded_; }
    // `records` of the capture are in its file (saved or loaded).
    void MarkSaved(std::uint64_t records) { savedRecords_ = records; }
    // Records that neither a save nor the window's parts hold (a part being recorded counts:
    // it is completed when the recording ends).
    [[nodiscard]] bool HasUnsavedRecords() const;
    [[nodiscard]] std::uint64_t RecordCount() const;
    // Saves the capture to `path` (the capture threads go on meanwhile); the number of records
    // saved. Throws CaptureFileError, also when memory runs out.
    std::uint64_t SaveTo(const std::filesystem::path& path) const;

    // About every 50 ms: what happened to the channels (a channel whose port is gone for good,
    // or which stopped by itself, is closed), and the records that completed files of a rotating
    // recording hold, or that a recording into one file has flushed to the disk, leave memory. A
    // rotating recording that stopped (a full disk) is tried again about once a second: it goes on
    // with the part it stopped in, from the first record no completed part holds. `displayed` says
    // whether somebody takes the records from the transient queue; when nobody does, the session
    // empties it.
    std::vector<ChannelReport> Poll(bool displayed);

    // The records from the one numbered `number` (in the document's store) on stay in memory
    // whatever the recording holds: somebody still reads them (the triggers).
    void KeepFrom(std::uint64_t number) { keepFrom_ = number; }

    // Ends an output recording after StopChannels: completes its file, or, when the recording
    // failed, saves what no completed file holds to the file the recording was making, else to
    // the user's state directory, else to the temporary directory: from memory, and in a
    // recording into one file first the records its file held for sure (which memory let go),
    // copied from that file.
    Outcome FinishOutput();
    // What FinishOutput says of a complete recording: "N records saved to FILE", or "... to
    // FIRST ... LAST (K files)".
    [[nodiscard]] static std::string SavedText(std::uint64_t records,
                                               const std::vector<std::filesystem::path>& files);

  private:
    // The bytes written since the last flush after which an output into one file is flushed to
    // the disk again, so that its records leave memory.
    static constexpr std::uint64_t kSyncBytes = std::uint64_t{4} << 20;

    [[nodiscard]] static bool Rotates(const CaptureRecorder::Plan& plan);
    // Saves to `path` the records `durable` holds, then those of memory after them.
    std::uint64_t SaveJoined(const std::filesystem::path& path,
                             const CaptureRecorder::DurablePart& durable) const;
    void ReleaseCompleted();
    // The records, from the capture's first, that the window's parts hold or will hold.
    [[nodiscard]] std::uint64_t RecordsInParts() const;
    // Completes the window's parts recording (with the recorders of it that stopped before) and
    // leaves the newest files `parts` keeps; the number of records its parts hold.
    std::uint64_t CompleteParts(std::unique_ptr<AttachedRecording> recording,
                                std::uint64_t earlierRecords,
                                const std::vector<std::filesystem::path>& earlierFiles,
                                RotatedParts& parts);
    void RetryRecording();
    // Records in completed files of the output recording, also of its recorders that stopped.
    [[nodiscard]] std::uint64_t CompletedRecords() const;
    [[nodiscard]] std::vector<std::filesystem::path> CompletedFiles() const;
    // A report of `what` ("Port lost") on a channel, with `detail` ("device removed. Waiting
    // for the device to come back.") after the channel or after where it is.
    [[nodiscard]] ChannelReport Report(int channel, ChannelReport::Kind kind,
                                       const std::string& what, const std::string& detail) const;

    ApplicationCore& core_;
    CKorvaneDoc& doc_;
    std::unique_ptr<AttachedRecording> recording_;
    bool journal_ = false;
    bool loaded_ = false;
    std::uint64_t savedRecords_ = 0;
    std::uint64_t released_ = 0;
    std::optional<std::uint64_t> keepFrom_;
    // The output recording's plan, and the number (in the document's store) of its first record.
    std::optional<CaptureRecorder::Plan> outputPlan_;
    std::uint64_t outputFirst_ = 0;
    // What the recorders of the output recording that stopped completed before.
    std::uint64_t earlierRecords_ = 0;
    std::vector<std::filesystem::path> earlierFiles_;
    std::chrono::steady_clock::time_point lastRetry_;
    std::optional<std::string> resumption_;
    // The window's parts of the capture, while they are recorded or once were: the files made,
    // the records they hold once no recording of them runs, and where the one running began.
    std::optional<RotatedParts> parts_;
    bool partsRunning_ = false;  // the recording under way is the window's parts
    std::uint64_t partsHeld_ = 0;
    std::uint64_t partsFrom_ = 0;
    // A lost port of the channel has been reported and is waited for.
    std::array<bool, 2> lostShown_{};
};

}  // namespace korvane
