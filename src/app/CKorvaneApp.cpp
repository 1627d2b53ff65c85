/*
 * Runs the life of a capture: opening and closing the ports, recording to disk, watching triggers,
 * and loading, recovering and saving files. OnOpenPorts starts the channels and a timer; at each
 * tick OnForceUpdate polls the channels, steps the triggers and lets the view take the waiting
 * records, until the ports are closed and nothing waits. New, Open and opening the ports over a
 * loaded file go through ConfirmDiscard before the capture is replaced. Files are read into a
 * separate capture and adopted only when complete. The document's records and marks are reached
 * under its documentLock, and the window learns of changes through signals.
 */
#include "CKorvaneApp.h"

#include "CaptureFileStream.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QStandardPaths>
#include <exception>
#include <mutex>
#include <new>
#include <thread>

#include "BlockPager.h"
#include "CKorvaneView.h"
#include "CSettingDlg.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureRecorder.h"
#include "CaptureRecovery.h"
#include "ChannelSettings.h"
#include "ConfigurationProfile.h"
#include "DemoLink.h"
#include "DesktopNotifier.h"
#include "FrameProfile.h"
#include "Profile.h"
#include "ReadProgress.h"
#include "RecordingDirectory.h"
#include "StoredLineSettings.h"
#include "UserPrompts.h"

namespace korvane {

namespace {

const char* const kBufferLarge =
    "The transient data buffer is currently quite large. As a result It may take some time before "
    "the display has finished updating.\nDo you want to flush the transient buffer now?\n\n(If you "
    "select No you can still flush the buffer by selecting Flush Buffer from the Communication "
    "menu.)";
const char* const kBothDisabled =
    "Unable to open ports: both channels are disabled.\n\nDo you want to open the configuration "
    "dialog?";
const char* const kReady = "Ready";
const char* const kCloseToOpen =
    "The ports are open and capturing.\n\nDo you want to close them and open another capture?";

// The message of a channel that cannot be opened, with the device it maps to and why.
QString OpenFailed(int channel, int port, const std::string& device, const std::string& cause) {
    // Device and cause go in through one arg call, so that a "%4" inside a device name is not
    // taken for the place of the cause.
    return QString(
               "Failed to open ports: could not connect to channel %1 ( on COM%2 ).\n%3: %4\nThe "
               "most likely cause is that another application is already connected to this COM "
               "port \n  or that this COM port is not available on your computer\n\nDo you want "
               "to open the configuration dialog?")
        .arg(channel)
        .arg(port)
        .arg(QString::fromStdString(device), QString::fromStdString(cause));
}

}  // namespace

// Ties the core to this object's document and prepares the refresh timer, which OnOpenPorts
// starts. With no default recording directory the attachment directory stays empty as well,
// instead of becoming a relative path; the methods that use it test for that.
CKorvaneApp::CKorvaneApp(Profile& profile, UserPrompts& prompts, QObject* parent)
    : QObject(parent),
      recordingDirectory(RecordingDirectory::Default()),
      defaultPartsDirectory(
          QDir(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation))
              .filePath("Korvane")
              .toStdString()),
      attachmentDirectory(RecordingDirectory::Default().empty()
                              ? std::filesystem::path()
                              : RecordingDirectory::Default() / "attachments"),
      profile_(profile),
      prompts_(prompts) {
    core_.SetCaptureDoc(&doc_);
    refreshTimer_.setInterval(kRefreshPeriodMs);
    backlogTold_ = kReady;  // as the window starts
    connect(&refreshTimer_, &QTimer::timeout, this, &CKorvaneApp::OnForceUpdate);
    // Held as a function so that another can stand in for the modal dialog. OnConfig applies the
    // dialog's values only when it returns true.
    runConfigDialog = [](CSettingDlg& dialog) { return dialog.exec() == QDialog::Accepted; };
}

// The channels stop before the recording ends, so that their last records are in. The recording's
// file is kept when records or marks are still unsaved.
CKorvaneApp::~CKorvaneApp() {
    fonts.SaveFontSettings(profile_);
    StopChannels();
    EndRecording(HasUnsavedRecords());
}

// Stops the channels, gives the triggers one last step over the records that came in, and takes
// down the notices. The triggers must be stepped before they are dropped, and only after the
// channels have stopped. Both triggers and notices are gone afterwards, so a repeated call tells
// the window nothing new about them.
void CKorvaneApp::StopChannels() {
    session_.StopChannels();
    if (triggers_) {
        StepTriggers(true);  // every record is in: the last ones, and the frames held
        triggers_.reset();
    }
    // Closed ports wait for nothing and capture nothing: every notice has ended.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        EndChannelNotice(channel);
    }
}

// An empty text with false tells the window to take the notice down. The signal goes out only if
// the channel had one.
void CKorvaneApp::EndChannelNotice(int channel) {
    auto& notice = notices_[static_cast<std::size_t>(channel)];
    if (notice) {
        notice.reset();
        emit ChannelNotice(channel, {}, false);
    }
}

// A Waiting notice ends once the device no longer waits; a Back notice ends when the channel stops
// capturing or waits again. Lost and Failed are left alone here: they last until the channels are
// stopped or opened again, or the capture is cleared or replaced by a file.
void CKorvaneApp::EndStaleNotices() {
    using Kind = CaptureSession::ChannelReport::Kind;
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& notice = notices_[static_cast<std::size_t>(channel)];
        const CKorvaneDevice& device = core_.Device(channel);
        if ((notice == Kind::Waiting && !device.WaitingForDevice()) ||
            (notice == Kind::Back && (!device.IsCapturing() || device.WaitingForDevice()))) {
            EndChannelNotice(channel);
        }
    }
}

// The current configuration goes in as the starting point, and of the result only the fields
// copied below are taken over.
void CKorvaneApp::ReadProfile() {
    Configuration config = core_.CurrentConfiguration();
    ConfigurationProfile::Read(profile_, config, core_.deviceMap);
    // Only what the profile keeps: the line settings stay as they are.
    for (int c = 0; c < kChannelCount; ++c) {
        core_.portNumber[c] = config.channels[static_cast<std::size_t>(c)].portNumber;
        core_.Device(c).resumeLostPort = config.resumeLostPorts;
    }
    rotation = config.rotation;
    memoryMegabytes = config.memoryMegabytes;
    triggerSettings = config.triggers;
    fonts.LoadFontSettings(profile_);
}

// Starts, restarts or stops paging according to `memoryMegabytes`, where 0 means no paging. A
// failure is returned as text for the caller to show and does not stop the program: records then
// stay in memory.
std::optional<std::string> CKorvaneApp::PageRecordsToDisk() {
    if (memoryMegabytes == 0) {
        BlockPager::Stop();
        return std::nullopt;
    }
    if (recordingDirectory.empty() || !RecordingDirectory::Ensure(recordingDirectory)) {
        return "no folder for the capture's pages (" + recordingDirectory.string() +
               "): every record is kept in memory";
    }
    // Half of the budget for the records' pages: the window, its fonts and the libraries take
    // the rest.
    const std::size_t budget = std::size_t{memoryMegabytes} * 1024 * 1024 / 2;
    // The budget is worked out in std::size_t: 512 megabytes give 268435456 bytes for the pages.
    if (auto problem = BlockPager::Start(recordingDirectory, budget)) {
        return *problem + ": every record is kept in memory";
    }
    return std::nullopt;
}

// Begins a new watch with its counters at zero. No conditions, or a wrong condition or command,
// leave `triggers_` empty; OnForceUpdate and StopChannels then skip the triggers and the capture
// runs without them.
void CKorvaneApp::StartTriggers() {
    triggers_.reset();
    fired_ = 0;
    stopDueTold_ = false;
    std::string error;
    auto conditions = WindowTriggers::Conditions(triggerSettings, error);
    if (conditions && conditions->empty()) {
        return;
    }
    if (conditions) {
        (void)WindowTriggers::Command(triggerSettings, error);
    }
    // Both are tested because the conditions can be sound while the command has set `error`.
    if (!conditions || !error.empty()) {
        emit StatusMessage(QString("Triggers not watched: %1").arg(QString::fromStdString(error)));
        return;
    }
    triggers_ = std::make_unique<WindowTriggers>(std::move(*conditions), triggerSettings,
                                                 frameProfile::Read(profile_), core_, doc_);
}

// Takes one step over the new records, then reports the firings and problems it collected.
// `triggers_` must be set; both callers check it. `ended` is true for the last step, made by
// StopChannels, and then no delayed stop is arranged.
void CKorvaneApp::StepTriggers(bool ended) {
    std::vector<WindowTriggers::Told> told;
    std::vector<std::string> problems;
    triggers_->Step(ended, told, problems);
    for (const WindowTriggers::Told& firing : told) {
        ++fired_;
        const QString what = QString::fromStdString(firing.description);
        // Records are counted from 0 inside and from 1 for the user: index 41 is told as record
        // 42.
        emit StatusMessage(
            firing.record ? QString("Trigger: %1 (record %2)").arg(what).arg(*firing.record + 1)
                          : QString("Trigger: %1").arg(what));
        // The last firing that is still notified carries the remark that no more will be; later
        // ones appear only as status messages. The count starts again with each StartTriggers.
        if (triggerSettings.notify && fired_ <= kNotifiedFirings) {
            Notify("Korvane trigger", fired_ == kNotifiedFirings
                                          ? what + " (further triggers are not notified)"
                                          : what);
        }
    }
    if (!told.empty()) {
        emit MarksChanged();
    }
    for (std::string& problem : problems) {
        // A problem that comes back at every step is told once, until a different one takes its
        // place.
        if (problem != triggerProblem_) {
            emit StatusMessage(QString::fromStdString(problem));
            triggerProblem_ = std::move(problem);
        }
    }
    if (!ended && !stopDueTold_ && triggers_->StopDue()) {
        // Set before the timer is queued: if StopDue stays true on later steps, no second stop is
        // arranged.
        stopDueTold_ = true;
        // After this step, not within it: closing the ports steps the triggers a last time.
        QTimer::singleShot(0, this, [this] {
            // The ports may have been closed between the step and this call.
            if (AnyPortOpen()) {
                ClosePorts();
                emit StatusMessage(QString("Capture stopped %1 s after the first trigger")
                                       .arg(triggerSettings.stopAfterSeconds));
            }
        });
    }
}

// Compares the pager's count of refusals with the one last told, so the message comes again only
// when the count has changed. Without a pager there is nothing to tell.
void CKorvaneApp::TellRefusedPages() {
    const BlockPager* pager = BlockPager::Current();
    if (pager == nullptr || pager->Refused() == pagesRefusedTold_) {
        return;
    }
    pagesRefusedTold_ = pager->Refused();
    emit StatusMessage(QString("No room for the capture's pages in %1 (%2): the newest records "
                               "are held in memory")
                           .arg(QString::fromStdString(recordingDirectory.string()),
                                QString::fromStdString(pager->Refusal())));
}

bool CKorvaneApp::AnyPortOpen() const {
    return core_.Device(0).IsOpen() || core_.Device(1).IsOpen();
}

// Takes documentLock itself, so it must be called without holding it. The channels can change the
// number as soon as it is returned.
std::size_t CKorvaneApp::TransientCount() const {
    const std::lock_guard lock(doc_.documentLock);
    return doc_.transientRecords.size();
}

// Each round of the loop is one attempt. It ends with true once the channels are open, or with
// false when the user declines to configure; otherwise the configuration is shown and the next
// round tries again with whatever is set by then, even if that dialog was cancelled.
bool CKorvaneApp::OnOpenPorts() {
    if (session_.IsLoaded() && !AnyPortOpen()) {
        // Live records go into a capture of their own, never into one that came from a file.
        if (!ConfirmDiscard()) {
            return false;
        }
        ClearCapture();
        documentPath_.clear();
        emit DocumentChanged();
    }
    for (;;) {
        bool good = true;
        // False means the attempt is over. True means the user wants the configuration, and `good`
        // is cleared so that the rest of this round is skipped.
        auto ask = [&](const QString& text, UserPrompts::Icon icon) {
            // Without a window nothing can be asked: the attempt fails.
            if (!interactive_ || !prompts_.AskYesNo(text, icon)) {
                return false;
            }
            good = false;
            return true;
        };
        // The question is asked only when both channels are disabled. A Yes passes this test but
        // leaves `good` false, so nothing is opened before the configuration.
        if (!core_.enabled[0] && !core_.enabled[1] &&
            !ask(kBothDisabled, UserPrompts::Icon::Exclamation)) {
            return false;
        }
        if (good) {
            if (const auto failure = session_.OpenChannels()) {
                if (!ask(OpenFailed(failure->channel + 1, failure->port, failure->device,
                                    failure->cause),
                         UserPrompts::Icon::Stop)) {
                    emit StatesChanged();
                    return false;
                }
            }
        }
        if (good) {
            for (int channel = 0; channel < kChannelCount; ++channel) {
                EndChannelNotice(channel);
            }
            // Recording and triggers are set up before the channels start, so that the first
            // records already meet both.
            StartRecording(true);
            StartTriggers();
            (void)session_.StartChannels();
            if (!refreshTimer_.isActive()) {
                refreshTimer_.start();
            }
            emit StatesChanged();
            return true;
        }
        // Whatever this round opened is closed again before the configuration can change the
        // ports.
        StopChannels();
        OnConfig();
    }
}

// The window's way of closing. Unlike ClosePorts it may ask whether to drop a large backlog;
// without a user to ask, the backlog stays and the timer goes on showing it.
void CKorvaneApp::OnClosePorts() {
    StopChannels();
    EndRecordingIfDone();
    if (TransientCount() > kAskAbove && interactive_ &&
        prompts_.AskYesNo(kBufferLarge, UserPrompts::Icon::Question)) {
        OnFlushBuffer();
    }
    emit StatesChanged();
}

// Closes without asking anything, for callers with no user at hand such as the automation service
// and the delayed stop after a trigger. It returns true even if no port was open.
bool CKorvaneApp::ClosePorts() {
    StopChannels();
    EndRecordingIfDone();
    emit StatesChanged();
    return true;
}

// Drops only the records that wait to be shown; the stored ones in `allRecords` are not touched
// here.
void CKorvaneApp::OnFlushBuffer() {
    {
        // The lock is given back before the signal goes out, because a slot that asks for
        // TransientCount takes it again.
        const std::lock_guard lock(doc_.documentLock);
        doc_.transientRecords.clear();
    }
    emit StatesChanged();
}

// Turns the session's reports into channel notices. A newer report replaces the channel's earlier
// one, and the flag sent with it is false only for Back. Lost and Failed mean a channel has
// closed, so the recording may be done and the window must refresh its commands; Waiting and Back
// change neither.
void CKorvaneApp::CloseLostChannels() {
    const auto reports = session_.Poll(true);
    bool closed = false;
    for (const CaptureSession::ChannelReport& report : reports) {
        notices_[static_cast<std::size_t>(report.channel)] = report.kind;
        emit ChannelNotice(report.channel, QString::fromStdString(report.notice),
                           report.kind != CaptureSession::ChannelReport::Kind::Back);
        closed |= report.kind == CaptureSession::ChannelReport::Kind::Lost ||
                  report.kind == CaptureSession::ChannelReport::Kind::Failed;
    }
    if (closed) {
        // The other channel may still be capturing, and its recording must go on.
        if (!AnyPortOpen()) {
            EndRecordingIfDone();
        }
        emit StatesChanged();
    }
}

// The timer's tick. Channel losses are handled first, so that the later steps work with the ports
// as they now are; then come recording problems, triggers and the view.
void CKorvaneApp::OnForceUpdate() {
    CloseLostChannels();
    EndStaleNotices();
    if (const auto problem = session_.RecordingProblem()) {
        SetRecordingProblem(QString::fromStdString(*problem));
    }
    TellRefusedPages();
    if (triggers_) {
        StepTriggers(false);
    }
    std::size_t waiting = TransientCount();
    if (waiting != 0) {
        if (view_ != nullptr) {
            view_->OnUpdate();
        }
        // Counted again, since the view's update may have taken some or all of the waiting
        // records.
        waiting = TransientCount();
        // Said when it changes: a message the window shows meanwhile (an export done) stays
        // while records come.
        const QString backlog =
            waiting == 0 ? QString(kReady) : QString("Transient buffer size: %1").arg(waiting);
        if (backlog != backlogTold_) {
            backlogTold_ = backlog;
            emit StatusMessage(backlog);
        }
    }
    // Closed ports alone do not stop the timer: a backlog left behind must still reach the view or
    // be flushed.
    if (!AnyPortOpen() && TransientCount() == 0 && refreshTimer_.isActive()) {
        refreshTimer_.stop();
        emit StatusMessage(kReady);
        emit StatesChanged();
    }
}

// Fills the dialog from the present state and, if it is accepted, hands the values to the view,
// the core, this object and the profile. A cancelled dialog changes nothing.
void CKorvaneApp::OnConfig() {
    CSettingDlg dialog(dialogParent);
    // Carries the values that the view and this object hold, so that CurrentConfiguration can
    // return one complete set.
    Configuration display;
    if (view_ != nullptr) {
        display.asciiBlocLength = view_->asciiBlocLength();
        display.binaryBlocLength = view_->binaryBlocLength();
    }
    display.rotation = rotation;
    display.memoryMegabytes = memoryMegabytes;
    display.triggers = triggerSettings;
    // Kept unchanged while the dialog edits its own copy, because the profile is written from both
    // the old and the new values.
    const Configuration before = core_.CurrentConfiguration(display);
    dialog.config = before;
    for (int c = 0; c < kChannelCount; ++c) {
        dialog.summary[static_cast<std::size_t>(c)] = core_.Device(c).Summary();
    }
    dialog.deviceOfPort = [this](int port) { return core_.ResolveDevice(port); };
    dialog.offerDemoDevices = demoRun_;
    dialog.defaultFolder = QString::fromStdString(defaultPartsDirectory.string());
    dialog.LoadControls();
    if (!runConfigDialog(dialog)) {
        return;
    }
    if (view_ != nullptr) {
        view_->SetAsciiBlocLength(dialog.config.asciiBlocLength);
        view_->SetBinaryBlocLength(dialog.config.binaryBlocLength);
    }
    core_.Apply(dialog.config);
    // Taken by the next recording of a live capture; one under way goes on as it started.
    rotation = dialog.config.rotation;
    triggerSettings = dialog.config.triggers;  // watched from the next Open Ports on
    // Paging is started anew only for a changed budget, not at every OK.
    if (dialog.config.memoryMegabytes != memoryMegabytes) {
        memoryMegabytes = dialog.config.memoryMegabytes;
        if (const auto problem = PageRecordsToDisk()) {
            emit StatusMessage(QString::fromStdString(*problem));
        }
    }
    ConfigurationProfile::Write(profile_, before, dialog.config);
    emit StatesChanged();
}

void CKorvaneApp::ReportFileError(const QString& path, const CaptureFileError& error) {
    prompts_.Inform(QString("%1\n%2").arg(path, QString::fromStdString(error.Describe())),
                    UserPrompts::Icon::Exclamation);
}

// Marks count as well as records: a mark changed after the last save makes a fully saved capture
// unsaved again. The marks' version is compared with the one NoteMarksSaved kept.
bool CKorvaneApp::HasUnsavedRecords() const {
    if (session_.HasUnsavedRecords()) {
        return true;
    }
    const std::lock_guard lock(doc_.documentLock);
    return doc_.marks.Version() != savedMarks_;
}

// The notifier is made at the first use and belongs to this object. Its failures appear as status
// messages instead of stopping the capture.
void CKorvaneApp::Notify(const QString& summary, const QString& body) {
    if (notifier_ == nullptr) {
        notifier_ = new DesktopNotifier(QDBusConnection::sessionBus(), this);
        connect(notifier_, &DesktopNotifier::Failed, this, &CKorvaneApp::StatusMessage);
    }
    notifier_->Notify(summary, body);
}

// Called once the marks match a file or the capture was cleared; a later change of version then
// shows as unsaved.
void CKorvaneApp::NoteMarksSaved() {
    const std::lock_guard lock(doc_.documentLock);
    savedMarks_ = doc_.marks.Version();
}

std::filesystem::path CKorvaneApp::RecordingFile() const {
    return session_.RecordingFile();
}

// The timer may bring the same problem at every tick, so the signal goes out only when the text
// differs. An empty text says that the problem is over.
void CKorvaneApp::SetRecordingProblem(const QString& problem) {
    if (problem != recordingProblem_) {
        recordingProblem_ = problem;
        emit RecordingStateChanged(problem);
    }
}

std::filesystem::path CKorvaneApp::PartsDirectory() const {
    return rotation.folder.empty() ? defaultPartsDirectory : std::filesystem::path(rotation.folder);
}

// Chooses how the capture is kept on disk. A live capture with rotation goes into a series of
// files, replacing a journal already under way; anything else goes into one journal in
// `recordingDirectory`. A recovered capture passes false and so gets a journal even when rotation
// is set. A recording already under way is otherwise left as it is.
void CKorvaneApp::StartRecording(bool live) {
    if (live && rotation.Rotates() && !session_.IsRecordingParts()) {
        // The capture's journal, if it has one, goes: the files take what it held.
        const auto problem = session_.StartParts(PartsDirectory(), rotation);
        // If the files cannot be started, the journal is tried so that the records still reach the
        // disk, and the message tells what became of that.
        SetRecordingProblem(problem ? RecordInJournalInstead(*problem) : QString());
        if (!problem) {
            TellPartsStarted();
        }
        return;
    }
    if (session_.IsRecording()) {
        return;
    }
    const auto problem = session_.StartJournal(recordingDirectory);
    SetRecordingProblem(problem ? QString::fromStdString(*problem) : QString());
}

void CKorvaneApp::TellPartsStarted() {
    if (const CaptureRecorder* recorder = session_.Recorder()) {
        // The name first: where the bar is short, the folder gives way.
        const std::filesystem::path first = recorder->CurrentTarget();
        emit StatusMessage(QString("Recording to %1 and the files after it, in %2")
                               .arg(QString::fromStdString(first.filename().string()),
                                    QString::fromStdString(first.parent_path().string())));
    }
}

// Returns the text to show: the first problem followed by the journal's own if that fails too,
// else by the place where the capture is now kept.
QString CKorvaneApp::RecordInJournalInstead(const std::string& problem) {
    if (const auto journal = session_.StartJournal(recordingDirectory)) {
        return QString::fromStdString(problem + " " + *journal);
    }
    return QString::fromStdString(problem + " It is kept in " + recordingDirectory.string() +
                                  " until it is saved.");
}

void CKorvaneApp::EndRecording(bool keepFile) {
    session_.EndRecording(keepFile);
    SetRecordingProblem({});
}

// The recording may end only when no port can add to it and nothing is unsaved. Until then it is
// the copy on disk of what the user has not saved.
void CKorvaneApp::EndRecordingIfDone() {
    if (!AnyPortOpen() && !HasUnsavedRecords()) {
        EndRecording();
    }
}

// Empties the capture and lets the session set up the recording that follows. Waiting and Back
// notices stay, since they tell of a channel still at work and not of the old records.
void CKorvaneApp::ClearCapture() {
    // A stopped channel's notice was news of the capture that goes.
    for (int channel = 0; channel < kChannelCount; ++channel) {
        const auto& notice = notices_[static_cast<std::size_t>(channel)];
        if (notice == CaptureSession::ChannelReport::Kind::Lost ||
            notice == CaptureSession::ChannelReport::Kind::Failed) {
            EndChannelNotice(channel);
        }
    }
    std::optional<CaptureSession::PartsPlan> parts;
    if (rotation.Rotates()) {
        parts = CaptureSession::PartsPlan{PartsDirectory(), rotation};
    }
    const auto problem = session_.ClearCapture(recordingDirectory, parts);
    // A cleared capture has nothing to lose, so its marks count as saved.
    NoteMarksSaved();
    emit StatusMessage(kReady);
    // The journal steps in only when files were planned, could not be started and left nothing
    // recording. In the other cases the problem is just shown, or an earlier one cleared.
    if (problem && parts && !session_.IsRecording()) {
        SetRecordingProblem(RecordInJournalInstead(*problem));
    } else {
        SetRecordingProblem(problem ? QString::fromStdString(*problem) : QString());
    }
    if (session_.IsRecordingParts()) {
        TellPartsStarted();
    }
}

// True means that the present capture may go: nothing was unsaved, it has just been saved, or the
// user chose No. Without a window unsaved records are never given up, so the answer is false.
// After a Yes, an empty path or a failed save counts like Cancel, and the capture stays.
bool CKorvaneApp::ConfirmDiscard() {
    if (!HasUnsavedRecords()) {
        return true;
    }
    if (!interactive_) {
        return false;
    }
    switch (prompts_.AskYesNoCancel(QString("Save changes to %1?").arg(DocumentName()),
                                    UserPrompts::Icon::Exclamation)) {
        case UserPrompts::Answer::Yes: {
            const QString path = documentPath_.isEmpty() ? askSavePath() : documentPath_;
            return !path.isEmpty() && SaveDocument(path);
        }
        case UserPrompts::Answer::No:
            return true;
        case UserPrompts::Answer::Cancel:
            break;
    }
    return false;
}

// Asks nothing about unsaved records; a caller that wants the question put calls ConfirmDiscard
// first.
void CKorvaneApp::EndSession() {
    StopChannels();
    EndRecording();
}

// The ports are not closed here: only the capture and its name are given up.
bool CKorvaneApp::NewDocument() {
    if (!ConfirmDiscard()) {
        return false;
    }
    ClearCapture();
    documentPath_.clear();
    emit DocumentChanged();
    return true;
}

// The steps are ordered so that the old capture survives as long as possible: ports are closed
// with consent, unsaved records are settled, then the file is read. When reading fails the old
// document is still in place, and its recording ends only if it is no longer needed.
bool CKorvaneApp::OpenDocument(const QString& path) {
    if (AnyPortOpen()) {
        if (!interactive_ || !prompts_.AskYesNo(kCloseToOpen, UserPrompts::Icon::Question)) {
            return false;
        }
        StopChannels();
        emit StatesChanged();
    }
    if (!ConfirmDiscard()) {
        // The ports may have been closed just above, so a recording with nothing unsaved is over
        // now.
        EndRecordingIfDone();
        return false;
    }
    CaptureFileInfo info;
    try {
        info = LoadFile(path, CaptureFile::Interrupted::Refuse);
    } catch (const CaptureFileError& error) {
        EndRecordingIfDone();
        if (error.cause() == CaptureFileError::Cause::Cancelled) {
            emit StatusMessage("Opening cancelled: the capture is as it was");
            return false;
        }
        // An unfinished file is first refused, and read again with Recover only if the user
        // agrees. It is a file the user picked, so false keeps it on disk afterwards.
        if (error.cause() == CaptureFileError::Cause::Interrupted && interactive_ &&
            prompts_.AskYesNo(
                QString("%1\nis a capture whose recording never finished.\n\nDo you want to "
                        "recover its complete records?")
                    .arg(path),
                UserPrompts::Icon::Question)) {
            return RecoverCapture(path, false);
        }
        ReportFileError(path, error);
        return false;
    } catch (const std::bad_alloc&) {
        EndRecordingIfDone();
        prompts_.Inform(QString("%1\nout of memory").arg(path), UserPrompts::Icon::Exclamation);
        return false;
    }
    // Reached only when the file has replaced the capture; the former recording is of no more use.
    EndRecording();
    for (int channel = 0; channel < kChannelCount; ++channel) {
        EndChannelNotice(channel);  // news of the capture that went
    }
    // Every record came from the file, so there is nothing to save yet.
    session_.MarkSaved(session_.RecordCount());
    NoteMarksSaved();
    // Makes a later OnOpenPorts begin a new capture instead of adding live records to this one.
    session_.MarkLoaded(true);
    TakeName(path);
    // Times cannot be worked out from a frequency of zero or less. The user is told, and the
    // capture opens all the same.
    if (doc_.counterFrequency <= 0) {
        prompts_.Inform(QString("%1\nThe counter frequency in the file, %2, is damaged: the Time "
                                "column stays empty.")
                            .arg(path)
                            .arg(doc_.counterFrequency),
                        UserPrompts::Icon::Exclamation);
    }
    emit DocumentChanged();
    emit StatesChanged();
    if (!info.marksProblem.empty()) {
        emit StatusMessage(QString("%1: %2").arg(path, QString::fromStdString(info.marksProblem)));
    }
    return true;
}

// Passing null detaches the view; the other methods test for that before they use it.
void CKorvaneApp::SetView(CKorvaneView* view) {
    view_ = view;
    if (view_ == nullptr) {
        return;
    }
    // Said once the replay that ran out has unwound, never from inside the list's timer.
    view_->SetOutOfMemoryHandler([this] {
        // This object is the context of the queued call, so the call is dropped if the object is
        // gone before it runs.
        QMetaObject::invokeMethod(
            this,
            [this] {
                prompts_.Inform(
                    QString("%1\nThere is not enough memory to show this capture in this mode: "
                            "the list was emptied. The capture itself is kept; a longer bloc "
                            "length or the expert mode needs fewer rows.")
                        .arg(documentPath_.isEmpty() ? QString("Untitled") : documentPath_),
                    UserPrompts::Icon::Exclamation);
            },
            Qt::QueuedConnection);
    });
}

// Reads a file and puts it in place of the current capture. With a window, a second thread reads
// while a local event loop keeps the window alive; without one, or when a load is already under
// way, it is read directly. Errors are thrown to the caller, and the document is changed only by
// Adopt at the end.
CaptureFileInfo CKorvaneApp::LoadFile(const QString& path, CaptureFile::Interrupted interrupted) {
    // Read into a capture of its own: only a file read to its end replaces the current one.
    CKorvaneDoc staging(doc_.ApplicationLock());
    StoredLineSettings fileLines;  // the channels' settings until the file's replace them
    CopyLineSettings(core_, fileLines);
    const std::string file = path.toStdString();
    auto read = [&](ReadProgress* progress) {
        return CaptureFile::Load(file, staging, fileLines, interrupted, progress);
    };
    if (!interactive_ || loading_ != nullptr) {
        const CaptureFileInfo info = read(nullptr);
        CaptureFile::Adopt(info, staging, fileLines, doc_, core_);
        return info;
    }
    // The first screenful of the file is shown at once, from a capture of its own; the list
    // shows the document again when the reading ends, whatever way it ends.
    std::mutex previewLock;
    CKorvaneDoc preview(previewLock);
    const bool previewing = view_ != nullptr && ReadPreview(file, preview);
    if (previewing) {
        view_->ShowDocument(preview);
        view_->FinishReplay();
    }
    ReadProgress progress;
    CaptureFileInfo info;
    std::exception_ptr failure;
    QEventLoop waiting;
    // The reading thread touches only the staging capture and the settings read with it.
    std::thread reader([&] {
        try {
            info = read(&progress);
        } catch (...) {
            // An exception that left the thread's function would end the program, so it is carried
            // over and thrown again in the calling thread.
            failure = std::current_exception();
        }
        // Posted instead of called: a short file can be done before `waiting` runs, and a quit
        // made then would be lost. The posted one is delivered once the loop starts.
        QMetaObject::invokeMethod(&waiting, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // From here CancelLoad can reach the reader. The pointer refers to a local object and must be
    // cleared before this method returns.
    loading_ = &progress;
    emit StatusMessage(QString("Reading %1...").arg(path));
    emit LoadProgress(0);
    emit StatesChanged();
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [this, &progress] {
        const std::uint64_t size = progress.fileSize;
        // 50 bytes read of 200 give 25. A size of 0, as long as none is known, gives 0 instead of
        // a division by zero.
        emit LoadProgress(size == 0 ? 0 : static_cast<int>(progress.bytesRead * 100 / size));
    });
    ticker.start(100);
    // The window's events go on meanwhile; the commands that change the capture are disabled.
    waiting.exec(QEventLoop::AllEvents);
    // Only after the join may `info` and `failure` be read, as the thread writes to both.
    reader.join();
    loading_ = nullptr;
    if (previewing) {
        view_->ShowDocument(doc_);  // the capture as it was until the file replaces it
    }
    // A value outside 0 to 100 marks the end of the reading, whether it succeeded or not.
    emit LoadProgress(-1);
    emit StatusMessage("Ready");
    emit StatesChanged();
    // Thrown only now, after the list, the progress and the commands have been put back.
    if (failure) {
        std::rethrow_exception(failure);
    }
    CaptureFile::Adopt(info, staging, fileLines, doc_, core_);
    return info;
}

// Appends up to 200 records to `preview`, fewer if the file ends earlier. A fault gives false and
// no message, since the full reading follows in either case.
bool CKorvaneApp::ReadPreview(const std::string& path, CKorvaneDoc& preview) {
    constexpr std::size_t kScreenful = 200;  // rows enough for a tall window
    try {
        CaptureFileStream stream(path);
        preview.counterFrequency = stream.CounterFrequency();
        preview.wallClock = stream.StartTime();
        const std::lock_guard lock(preview.documentLock);
        for (std::size_t i = 0; i < kScreenful; ++i) {
            const auto record = stream.Next();
            if (!record) {
                break;
            }
            (void)preview.allRecords.Append(*record);
        }
    } catch (const CaptureFileError&) {
        return false;  // the whole reading says what is wrong
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Only raises a flag for the reading thread and returns at once. LoadFile still waits for that
// thread to end.
void CKorvaneApp::CancelLoad() {
    if (loading_ != nullptr) {
        loading_->cancel = true;
    }
}

// Loads the complete records of an unfinished file as an unsaved, unnamed capture. If the load
// fails, the file and the current capture stay as they were.
bool CKorvaneApp::RecoverCapture(const QString& path, bool removeAfterwards) {
    CaptureFileInfo info;
    try {
        info = LoadFile(path, CaptureFile::Interrupted::Recover);
    } catch (const CaptureFileError& error) {
        if (error.cause() != CaptureFileError::Cause::Cancelled) {
            ReportFileError(path, error);
        }
        return false;
    }
    EndRecording();
    // With 0 records marked as saved, all the recovered ones count as unsaved, and ConfirmDiscard
    // will ask about them.
    session_.MarkSaved(0);
    NoteMarksSaved();
    session_.MarkLoaded(true);
    documentPath_.clear();
    // The recovered capture is kept on disk again until it is saved or dropped.
    StartRecording(false);
    // The old file goes only once a new recording is under way; until then it may be the only
    // copy. Failures to remove it are ignored.
    if (removeAfterwards && session_.IsRecording()) {
        std::error_code error;
        std::filesystem::remove(path.toStdString(), error);
        std::filesystem::remove(CaptureRecorder::MarksBeside(path.toStdString()), error);
    }
    emit DocumentChanged();
    emit StatesChanged();
    emit StatusMessage(QString("Recovered %1 records").arg(info.recordCount));
    return true;
}

// Goes through the recordings left behind, removes those without records to recover, and asks
// about the first that has some. Any after it are left for a later start.
void CKorvaneApp::OfferRecovery() {
    if (!interactive_ || recordingDirectory.empty()) {
        return;
    }
    for (const std::filesystem::path& path : RecordingDirectory::Abandoned(recordingDirectory)) {
        std::uint64_t records = 0;
        try {
            const CaptureRecovery scan(path);
            records = scan.IsInterrupted() ? scan.CompleteRecords() : 0;
        } catch (const CaptureFileError&) {
        }
        std::error_code error;
        if (records == 0) {
            std::filesystem::remove(path, error);  // nothing in it worth keeping
            std::filesystem::remove(CaptureRecorder::MarksBeside(path), error);
            continue;
        }
        const QString file = QString::fromStdString(path.string());
        const QString when = QFileInfo(file).lastModified().toString("yyyy-MM-dd hh:mm:ss");
        const QString text =
            QString(
                "Korvane did not end cleanly. A capture of %1 records that was not saved is "
                "left (recorded until %2).\n\nRecover it, or discard it for good?")
                .arg(records)
                .arg(when);
        if (prompts_.AskRecover(text)) {
            (void)RecoverCapture(file, true);
        } else {
            std::filesystem::remove(path, error);
            std::filesystem::remove(CaptureRecorder::MarksBeside(path), error);
        }
        return;  // one per start: the window holds one capture
    }
}

// Writes the capture without marking it saved or changing its name and the recent files, so
// unsaved records still count as unsaved.
bool CKorvaneApp::SaveCopy(const QString& path) {
    try {
        (void)session_.SaveTo(path.toStdString());
    } catch (const CaptureFileError& error) {
        ReportFileError(path, error);
        return false;
    }
    return true;
}

// Writes a copy into a new folder named after the time and the process, so that copies with the
// same file name do not meet. Returns the copy's path, or an empty text when it could not be made.
QString CKorvaneApp::PrepareAttachment() {
    QString name =
        documentPath_.isEmpty() ? QString("Untitled.kov") : QFileInfo(documentPath_).fileName();
    // Only ASCII letters, digits, dot, hyphen and underscore are kept: "pump 2.kov" becomes
    // "pump_2.kov".
    for (QChar& c : name) {
        const bool safe = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                          (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!safe) {
            c = '_';
        }
    }
    // A leading dot would hide the file on Unix and a leading hyphen can be read as an option:
    // "-a.kov" becomes "capture-a.kov".
    if (name.startsWith('.') || name.startsWith('-')) {
        name.prepend("capture");
    }
    if (!name.endsWith(".kov")) {
        name += ".kov";
    }
    const QString folder = QString("%1-%2")
                               .arg(QDateTime::currentDateTime().toString("yyyyMMdd-hhmmsszzz"))
                               .arg(QCoreApplication::applicationPid());
    const std::filesystem::path directory = attachmentDirectory / folder.toStdString();
    std::error_code error;
    // create_directories also returns false for a folder that already exists, so the copy goes
    // into a newly made one or nowhere.
    if (attachmentDirectory.empty() || !RecordingDirectory::Ensure(attachmentDirectory) ||
        !std::filesystem::create_directories(directory, error)) {
        prompts_.Inform(QString("Cannot make a copy to send in %1.")
                            .arg(QString::fromStdString(attachmentDirectory.string())),
                        UserPrompts::Icon::Exclamation);
        return {};
    }
    const QString path = QString::fromStdString((directory / name.toStdString()).string());
    return SaveCopy(path) ? path : QString();
}

void CKorvaneApp::Tell(const QString& text) {
    if (interactive_) {
        prompts_.Inform(text, UserPrompts::Icon::Exclamation);
    }
}

// Removes copies more than an hour old; a younger one may still be in use by the program it was
// passed to. A directory that cannot be read gives an empty loop, and other errors are ignored.
void CKorvaneApp::RemoveOldAttachments() {
    if (attachmentDirectory.empty()) {
        return;
    }
    std::error_code error;
    const auto hourAgo = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);
    for (const auto& entry : std::filesystem::directory_iterator(attachmentDirectory, error)) {
        if (entry.is_directory(error) && entry.last_write_time(error) < hourAgo) {
            std::filesystem::remove_all(entry.path(), error);
        }
    }
}

// Writes the capture and takes over the file's name. If writing fails, the name, the saved state
// and the recording stay as they were.
bool CKorvaneApp::SaveDocument(const QString& path) {
    std::uint64_t saved = 0;
    try {
        saved = session_.SaveTo(path.toStdString());
    } catch (const CaptureFileError& error) {
        ReportFileError(path, error);
        return false;
    }
    // Marks the count that SaveTo returned, not the present one: records that came in since then
    // still count as unsaved.
    session_.MarkSaved(saved);
    NoteMarksSaved();
    TakeName(path);
    EndRecordingIfDone();
    emit TitleChanged();
    return true;
}

void CKorvaneApp::RemoveRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    if (files.removeAll(path) > 0) {
        WriteRecentFiles(files);
        emit TitleChanged();  // the window lists the recent files again
    }
}

QString CKorvaneApp::DocumentName() const {
    return documentPath_.isEmpty() ? QString("Untitled") : QFileInfo(documentPath_).fileName();
}

QString CKorvaneApp::TitleOf(const QString& name) {
    return name + " - Korvane";
}

QString CKorvaneApp::Title() const {
    return TitleOf(DocumentName());
}

// Reads the entries from File1 upwards and skips empty ones, so a hole in the numbering does not
// reach the list.
QStringList CKorvaneApp::RecentFiles() const {
    QStringList files;
    for (int i = 1; i <= kRecentFiles; ++i) {
        const std::string file =
            profile_.ReadString("Recent File List", "File" + std::to_string(i), "");
        if (!file.empty()) {
            files << QString::fromStdString(file);
        }
    }
    return files;
}

void CKorvaneApp::TakeName(const QString& path) {
    // The absolute path still finds the file from another working directory, and gives one file a
    // single entry however it was typed.
    documentPath_ = QFileInfo(path).absoluteFilePath();
    AddRecentFile(documentPath_);
}

// Puts the newest first without duplicates: adding C to A, B, C gives C, A, B. Beyond
// `kRecentFiles` the oldest drop out.
void CKorvaneApp::AddRecentFile(const QString& path) {
    QStringList files = RecentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kRecentFiles) {
        files.removeLast();
    }
    WriteRecentFiles(files);
}

// Every numbered entry is written or removed, so that a shorter list leaves no old names behind
// it.
void CKorvaneApp::WriteRecentFiles(const QStringList& files) {
    for (int i = 0; i < kRecentFiles; ++i) {
        const std::string entry = "File" + std::to_string(i + 1);
        if (i < files.size()) {
            profile_.WriteString("Recent File List", entry, files[i].toStdString());
        } else {
            profile_.RemoveEntry("Recent File List", entry);
        }
    }
}

}  // namespace korvane
