#pragma once

#include <QObject>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <memory>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "FontSettings.h"
#include "SystemPortServices.h"

namespace korvane {

class CKorvaneView;
class CSettingDlg;
class CaptureFileError;
class Profile;
class UserPrompts;

// The application: the channels and their devices (through the application core), the capture
// document, the commands of the Communication menu with the 50 ms refresh timer, the document
// commands (new, open, save, recent files) and the profile entries they use. It knows the
// capture view only as the row model to update; the window is built around it.
class CKorvaneApp final : public QObject {
    Q_OBJECT
  public:
    static constexpr int kRefreshPeriodMs = 50;
    static constexpr std::size_t kAskAbove = 1500;  // waiting records before Close Ports asks
    static constexpr int kRecentFiles = 4;

    CKorvaneApp(Profile& profile, UserPrompts& prompts, QObject* parent = nullptr);
    ~CKorvaneApp() override;  // saves the fonts, stops both channels

    [[nodiscard]] ApplicationCore& Core() { return core_; }
    [[nodiscard]] CKorvaneDoc& Document() { return doc_; }
    // The list font and the printer font, loaded with the profile and saved at exit.
    FontSettings fonts;
    void SetView(CKorvaneView* view) { view_ = view; }
    // Whether questions may be put to the user (a window exists).
    void SetInteractive(bool interactive) { interactive_ = interactive; }

    // Reads the port numbers ("Settings"/"Port1", "Port2"), the device of each COM number
    // ("Devices"/"COM<n>") and the fonts ("Font", "PrintFont") from the profile.
    void ReadProfile();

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
    QWidget* dialogParent = nullptr;

    // Document commands.
    bool NewDocument();
    bool OpenDocument(const QString& path);
    bool SaveDocument(const QString& path);
    // Saves the capture to another file without renaming the document (for mailing it).
    bool SaveCopy(const QString& path);
    [[nodiscard]] const QString& DocumentPath() const { return documentPath_; }
    [[nodiscard]] QString Title() const;  // "Untitled - Korvane", "demo.kov - Korvane"
    [[nodiscard]] QStringList RecentFiles() const;

  signals:
    void StatusMessage(const QString& text);
    void DocumentChanged();  // a new or opened capture: the view shows it again
    void TitleChanged();     // saved under a name
    void StatesChanged();

  private:
    // The document is now the file at `path`: its name, first of the recent files.
    void TakeName(const QString& path);
    void AddRecentFile(const QString& path);
    void ReportFileError(const QString& path, const CaptureFileError& error);
    void StopChannels();

    Profile& profile_;
    UserPrompts& prompts_;
    SystemPortServices services_;
    ApplicationCore core_{services_};
    CKorvaneDoc doc_{core_.applicationLock};
    CKorvaneView* view_ = nullptr;
    QTimer refreshTimer_;
    QString documentPath_;
    bool interactive_ = true;
};

}  // namespace korvane
