#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <array>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureSession.h"
#include "FontSettings.h"
#include "SystemPortServices.h"
#include "WindowTriggers.h"

namespace korvane {

class DesktopNotifier;

class CKorvaneView;
class CSettingDlg;
class CaptureFileError;
class Profile;
class UserPrompts;
struct ReadProgress;

// The application: the channels and their devices (through the application core), the capture
// document, the commands of the Communication menu with the 50 ms refresh timer, the document
// commands (new, open, save, recent files) and the profile entries they use. It knows the
// capture view only as the row model to update; the window is built around it.
//
// A capture that holds records not saved yet is recorded to a file in the recording directory
// while it exists, so that a crash loses nothing of it; a later start offers to recover it. With
// rotation configured, a live capture is recorded in files of its own instead (each saved once
// complete, the last completed when the recording ends), and nothing of it is left unsaved. A
// capture loaded from a file never receives live records: opening the ports starts a new one.
class CKorvaneApp final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRefreshPeriodMs = 50;
    static constexpr std::size_t kAskAbove = 1500;  // waiting records before Close Ports asks
    static constexpr int kRecentFiles = 4;

    CKorvaneApp(Profile& profile, UserPrompts& prompts, QObject* parent = nullptr);
    // Saves the fonts and stops both channels. A recording of records not saved stays, to be
    // recovered (a run without a window has no other way to keep them).
    ~CKorvaneApp() override;

    [[nodiscard]] ApplicationCore& Core() { return core_; }
    [[nodiscard]] Profile& UserProfile() { return profile_; }
    [[nodiscard]] CKorvaneDoc& Document() { return doc_; }
    // The list font and the printer font, loaded with the profile and saved at exit.
    FontSettings fonts;
    void SetView(CKorvaneView* view);
    // Whether questions may be put to the user (a window exists).
    void SetInteractive(bool interactive) { interactive_ = interactive; }
    // A --demo run: the demo devices are offered, and never stored in the user's profile.
    void SetDemoRun(bool demo) { demoRun_ = demo; }

    // Reads the port numbers ("Settings"/"Port1", "Port2"), the device of each COM number
    // ("Devices"/"COM<n>") and the fonts ("Font", "PrintFont") from the profile.
    void ReadProfile();
    // Keeps the capture's records in a file of pages beside the recordings from now on, so that
    // the window holds a bounded working set however long it captures: about memoryMegabytes
    // ("Recording"/"MemoryMB", 256 by default; 0 keeps every record in memory). Says why when the
    // file cannot be made (the records are then kept in memory).
    [[nodiscard]] std::optional<std::string> PageRecordsToDisk();

    // The Communication commands.
    bool OnOpenPorts();
    void OnClosePorts();
    void OnConfig();
    void OnFlushBuffer();
    void OnForceUpdate();
    // The automation method: closes both ports without asking about the waiting records.
    bool ClosePorts();

    [[nodiscard]] bool AnyPortOpen() const;
    [[nodiscard]] bool CanOpenPorts() const { return !AnyPortOpen(); }
    [[nodiscard]] bool CanFlushBuffer() const { return AnyPortOpen() || TransientCount() > 0; }
    [[nodiscard]] std::size_t TransientCount() const;
    [[nodiscard]] bool RefreshTimerRunning() const { return refreshTimer_.isActive(); }

    // Runs the configuration dialog; true for OK. Tests replace it to answer the dialog.
    std::function<bool(CSettingDlg&)> runConfigDialog;
    // Asks where to save an untitled capture; empty when the user cancels. The window sets it.
    std::function<QString()> askSavePath = [] { return QString(); };
    QWidget* dialogParent = nullptr;
    // Where captures not saved yet are recorded while they exist.
    std::filesystem::path recordingDirectory;
    std::uint32_t memoryMegabytes = Configuration{}.memoryMegabytes;
    // Taken by the next Open Ports.
    TriggerSettings triggerSettings;
    // Notifications a capture's triggers send at most; the firings after them are told in the
    // status line only.
    static constexpr std::uint64_t kNotifiedFirings = 20;
    // How a live capture is recorded in files of its own (Config; read with the profile).
    RotationSettings rotation;
    // Where those files go when the rotation names no folder: Korvane in the user's documents.
    std::filesystem::path defaultPartsDirectory;
    [[nodiscard]] std::filesystem::path PartsDirectory() const;

    // Document commands. New and Open ask first whether to save records not saved yet (Yes, No,
    // Cancel); Open also asks to close the ports first while they capture. A failed Open leaves
    // the capture as it was.
    bool NewDocument();
    // With a window the file is read on a thread of its own while the window goes on and shows
    // how far it has come; Cancel leaves the capture as it was.
    bool OpenDocument(const QString& path);
    // Whether a capture file is being read; the commands that change the capture wait for it.
    [[nodiscard]] bool IsLoading() const { return loading_ != nullptr; }
    // Stops the reading of a capture file: the capture shown stays as it was.
    void CancelLoad();
    // The first records of a capture file, read into `preview` to show while the whole file is
    // read; false when they cannot be read.
    [[nodiscard]] static bool ReadPreview(const std::string& path, CKorvaneDoc& preview);
    bool SaveDocument(const QString& path);
    // Saves the capture to another file without renaming the document (for mailing it).
    bool SaveCopy(const QString& path);
    // A copy of the capture to attach to a mail: in a directory of its own under
    // attachmentDirectory, named after the document's title with every character but letters,
    // digits, dot, dash and underscore replaced, so that no mail client reads more into the name.
    // It stays after Korvane ends (the mail may not be sent yet); empty when it cannot be saved.
    QString PrepareAttachment();
    // A message to the user (nothing without a window).
    void Tell(const QString& text);
    // "PATH" and what is wrong with the file, as a warning.
    void ReportFileError(const QString& path, const CaptureFileError& error);
    // Removes attachments that earlier runs made more than an hour ago.
    void RemoveOldAttachments();
    // Where attachments are made.
    std::filesystem::path attachmentDirectory;
    // Shows a desktop notification (the session's notification service) without waiting for
    // it; when it cannot be shown the status bar says why.
    void Notify(const QString& summary, const QString& body);
    // Records were captured, or the marks changed, and not saved since.
    [[nodiscard]] bool HasUnsavedRecords() const;
    // "Save changes to <name>?" when the capture holds records not saved: Yes saves (asking for
    // a name when untitled), No drops them, Cancel keeps everything. True when the capture may
    // go. Without a window nothing is asked and a capture with unsaved records never goes.
    bool ConfirmDiscard();
    // The end of a run the user asked for (after ConfirmDiscard): stops both channels and
    // removes the recording.
    void EndSession();
    // Offers the newest capture a run that did not end cleanly left in the recording directory:
    // Recover loads it as an untitled capture, Discard deletes it. One per start.
    void OfferRecovery();
    // Loads the complete records of an interrupted recording as an untitled, unsaved capture.
    bool RecoverCapture(const QString& path, bool removeAfterwards);
    // Why the capture is not safely on disk; empty while it is (or nothing needs recording).
    [[nodiscard]] QString RecordingProblem() const { return recordingProblem_; }
    [[nodiscard]] std::filesystem::path RecordingFile() const;
    [[nodiscard]] const QString& DocumentPath() const { return documentPath_; }
    [[nodiscard]] QString Title() const;  // "Untitled - Korvane", "demo.kov - Korvane"
    // The capture's name in the title and the prompts: its file's name, or "Untitled".
    [[nodiscard]] QString DocumentName() const;
    // The title of a capture named `name`.
    [[nodiscard]] static QString TitleOf(const QString& name);
    [[nodiscard]] QStringList RecentFiles() const;
    // A recent file that could not be opened leaves the list.
    void RemoveRecentFile(const QString& path);

  signals:
    void StatusMessage(const QString& text);
    // How far the reading of a capture file has come, in percent; -1 once it has ended.
    void LoadProgress(int percent);
    void DocumentChanged();  // a new or opened capture: the view shows it again
    void TitleChanged();     // saved under a name
    void StatesChanged();
    void RecordingStateChanged(const QString& problem);
    // What a channel's notice says now, for a status line: trouble (a port lost, a capture
    // stopped) or news (a port back); empty once what it said has ended.
    void ChannelNotice(int channel, const QString& text, bool trouble);
    // A trigger marked a row.
    void MarksChanged();

  private:
    // Watches the capture just started when there are triggers; says why in the status line
    // when they cannot be watched.
    void StartTriggers();
    // Reads what the capture received for the triggers and does what their firings ask;
    // `ended`: the capture has stopped.
    void StepTriggers(bool ended);
    // Says once each time the page file could not take more of the capture (a full disk).
    void TellRefusedPages();
    // The document is now the file at `path`: its name, first of the recent files.
    void TakeName(const QString& path);
    void AddRecentFile(const QString& path);
    // File1 to File4; entries beyond the list are removed, not left empty.
    void WriteRecentFiles(const QStringList& files);
    // Replaces the capture and the line settings with a file's once it is read to its end: with
    // a window on a thread of its own while the window's events go on, without one in place.
    // Throws CaptureFileError (Cancelled too), leaving the capture as it was.
    CaptureFileInfo LoadFile(const QString& path, CaptureFile::Interrupted interrupted);
    void StopChannels();
    // Empties the capture; a recording follows when the ports are open.
    void ClearCapture();
    // A journal, or a live capture's files when `live` and rotation is configured (a journal
    // when those cannot start).
    void StartRecording(bool live);
    // Says in the status bar where the live capture's files go.
    void TellPartsStarted();
    // What to tell when the live capture's files cannot start: a journal keeps it instead.
    [[nodiscard]] QString RecordInJournalInstead(const std::string& problem);
    // Deletes the recording's file, or keeps it to be recovered.
    void EndRecording(bool keepFile = false);
    // Ends the recording once nothing needs it: ports closed and every record saved.
    void EndRecordingIfDone();
    void SetRecordingProblem(const QString& problem);
    // Says at once what happened to the channels (a lost port, one back, one stopped).
    void CloseLostChannels();
    // A channel's notice ends: what it said no longer holds.
    void EndChannelNotice(int channel);
    // Ends the notices whose news has ended: a wait once the device is back or the port closed,
    // a return once the channel no longer captures.
    void EndStaleNotices();

    Profile& profile_;
    UserPrompts& prompts_;
    SystemPortServices services_;
    ApplicationCore core_{services_};
    CKorvaneDoc doc_{core_.applicationLock};
    CaptureSession session_{core_, doc_};
    // The version of the marks the capture had when it was last saved, opened or cleared.
    std::uint64_t savedMarks_ = 0;
    DesktopNotifier* notifier_ = nullptr;  // a child, made with the first notification
    void NoteMarksSaved();
    CKorvaneView* view_ = nullptr;
    QTimer refreshTimer_;
    QString backlogTold_;  // what the refresh said last of the records waiting
    std::uint64_t pagesRefusedTold_ = 0;
    std::unique_ptr<WindowTriggers> triggers_;  // while a capture with triggers runs
    std::uint64_t fired_ = 0;                   // of the capture's triggers
    std::string triggerProblem_;                // the last told of the commands' problems
    bool stopDueTold_ = false;                  // blocks the page file could not take, as told
    QString documentPath_;
    bool interactive_ = true;
    ReadProgress* loading_ = nullptr;  // the reading under way, if any
    bool demoRun_ = false;
    QString recordingProblem_;
    // What each channel's notice tells, while it shows.
    std::array<std::optional<CaptureSession::ChannelReport::Kind>, 2> notices_{};
};

}  // namespace korvane
