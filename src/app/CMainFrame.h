#pragma once

#include <QMainWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>

class QLabel;
class QMenu;
class QToolBar;
class QPrinter;
class QProgressBar;
class QPushButton;
class QActionGroup;
class QSplitter;
class QStackedWidget;

namespace korvane {

class CKorvaneApp;
class CMarksDlg;
class CaptureListView;
class FilterBar;
class FramesFilterBar;
class FindBar;
class FramesListView;
class StatisticsWindow;
class StatusPane;
class TimelinePane;
class ViewFonts;

// The main window: the capture list with the menu bar, the toolbar, the status bar (message pane,
// CAP, NUM, SCRL) and the keyboard shortcuts. Menu items and toolbar buttons are found by their
// command ids.
class CMainFrame final : public QMainWindow {
    Q_OBJECT
  public:
    explicit CMainFrame(CKorvaneApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    [[nodiscard]] QAction* Action(int id) const;
    [[nodiscard]] QToolBar* ToolBar() const { return toolBar_; }
    [[nodiscard]] CaptureListView& List() const { return *list_; }
    // The frames view, shown in place of the capture list in the Frames mode.
    [[nodiscard]] FramesListView& Frames() const { return *frames_; }
    [[nodiscard]] bool ShowsFrames() const { return showsFrames_; }
    // The timeline under the list, following it.
    [[nodiscard]] TimelinePane& TimelineArea() const { return *timeline_; }
    // File > Export without its dialog: the whole capture as pcapng (in the frames view one
    // packet per frame), or the rows shown as CSV. False (and the user is told why) when the
    // file could not be written; a file that was there stays as it was.
    enum class ExportFormat { kPcapng, kCsv };
    bool ExportTo(const QString& path, ExportFormat format);
    [[nodiscard]] QString MessageText() const;
    // The notices above the status bar, each on a line of its own, so that the status bar's
    // prompts never meet them: why the capture is not safely on disk, and what happened to each
    // channel's port while it lasts.
    [[nodiscard]] StatusPane* RecordingPane() const { return recordingPane_; }
    [[nodiscard]] StatusPane* NoticePane(int channel) const { return notices_[channel]; }
    // Each channel's COM number, state, line settings and device, and the capture's record count.
    [[nodiscard]] StatusPane* ChannelStatePane(int channel) const {
        return channelStates_[channel];
    }
    [[nodiscard]] QLabel* RecordCountPane() const { return recordCount_; }
    // "showing n of N rows" while a filter hides rows.
    [[nodiscard]] QLabel* FilterPane() const { return filterPane_; }
    [[nodiscard]] FindBar& Finder() const { return *findBar_; }
    [[nodiscard]] FilterBar& Filters() const { return *filterBar_; }
    [[nodiscard]] FramesFilterBar& FramesFilters() const { return *framesFilterBar_; }
    void UpdateStatusPanes();
    [[nodiscard]] QLabel* LockPane(int index) const { return lockPanes_[index]; }
    [[nodiscard]] ViewFonts& Fonts() const { return *fonts_; }
    // The printer that printing, previews and the printer font use.
    [[nodiscard]] QPrinter& Printer();

    // Enables the commands by their rules and checks the active mode.
    void UpdateCommandStates();
    bool OpenFile(const QString& path);
    // Goes to the first row at or after the time `text` gives, in any form the Time column shows
    // (in the frames view, seconds since the first record): nothing when it did, else why not
    // (Go to Time's dialog shows it).
    QString GoToTime(const std::string& text);
    // Shows frames view row `row` as the current and only selected row, in the Frames mode.
    void ShowFrameRow(std::size_t row);
    // View > Statistics's window; none before it was first opened.
    [[nodiscard]] StatisticsWindow* Statistics() const { return statistics_; }
    // How Marks... shows its dialog; exec() when not set (tests look at it instead).
    std::function<void(CMarksDlg&)> runMarksDialog;

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;

  private:
    QString goToTimeText_;   // what Go to Time was given last in the capture list
    QString goToFrameText_;  // and in the frames view
    QAction* AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt,
                        const QString& tip = {});
    void BuildMenus();
    void BuildToolBar();
    void BuildStatusBar();
    // The notice strip: its lines under the list, shown while one of them has something to say.
    void BuildNoticeStrip(QLayout* column);
    void ShowNotice(StatusPane* pane, const QString& text, bool trouble);
    // The status bar's message pane says `text`.
    void ShowMessage(const QString& text);
    void FitMessagePane();
    void OnDocumentChanged();
    // The capture's name in the title bar, marked while the capture has records not saved.
    void ShowTitle();
    void ShowModified();
    void OnSave();
    void OnSaveAs();
    // The window's size and position from the profile, or a first size that fits the screen.
    void RestoreGeometry();
    // Makes the window, with its frame, fit the available part of its screen: smaller where it
    // is larger, moved where it reaches past an edge.
    void FitIntoScreen();
    void SaveGeometry();
    // The Save As dialog; empty when cancelled.
    QString AskSavePath();
    void OnSend();
    void OnExport();
    void OnPrint();
    // The filter bar of the display shown.
    [[nodiscard]] QToolBar* ActiveFilterBar() const;
    // Prints the rows shown: the frames in the frames view, else the capture list's rows.
    void PrintShown(QPrinter& printer, int fromPage = 1, int toPage = 0);
    void OnPrintPreview();
    void OnPrintSetup();
    void UpdateRecentFiles();
    void UpdateLockPanes();
    void OnGoToTime();
    // Toggle Mark: marks the selected rows, or takes their marks away when all have one.
    void OnToggleMark();
    // Next Mark and Previous Mark from the current row (from either end without one); at the
    // last mark the status bar says there is none further.
    void GoToMark(bool next);
    // ": " and the texts of the row's marks, or nothing when they have none.
    [[nodiscard]] QString MarkTexts(std::size_t row) const;
    void OnMarks();
    // While the Time column shows the date and time of day, says at once when the capture does
    // not say when it started (the column stays empty).
    void SayIfStartUnknown();
    // Shows the Time column in `format` and keeps the choice in the profile.
    void SetTimeFormat(int format);
    // Shows the frames view (or the capture list in its mode).
    void ShowFrames(bool frames);
    void OnFrameSettings();
    void OnStatistics();
    void OnCopy();
    // The frames view reads the capture with the channels' ports and line settings.
    void UpdateFrameChannels();
    // View > Timeline: shows or hides the timeline and keeps the choice in the profile.
    void ShowTimeline(bool shown);
    // The timeline's height kept in the profile.
    [[nodiscard]] int TimelineHeight() const;

    CKorvaneApp& app_;
    CaptureListView* list_;
    FramesListView* frames_;
    QStackedWidget* views_;
    QSplitter* splitter_;  // the list above, the timeline under it
    // Before the lists it follows go with the widgets.
    std::unique_ptr<TimelinePane> timeline_;
    bool showsFrames_ = false;
    bool fittedShown_ = false;  // fitted into the screen with the window manager's frame
    std::unique_ptr<ViewFonts> fonts_;
    std::unique_ptr<QPrinter> printer_;
    QToolBar* toolBar_ = nullptr;
    QMenu* fileMenu_ = nullptr;
    QAction* recentPlaceholder_ = nullptr;
    std::vector<QAction*> recentActions_;
    std::map<int, QAction*> actions_;
    StatusPane* message_ = nullptr;
    QWidget* noticeStrip_ = nullptr;
    StatusPane* recordingPane_ = nullptr;
    StatusPane* notices_[2] = {};
    StatusPane* channelStates_[2] = {};
    QLabel* recordCount_ = nullptr;
    QLabel* lockPanes_[3] = {};
    QLabel* filterPane_ = nullptr;
    FindBar* findBar_ = nullptr;
    FilterBar* filterBar_ = nullptr;
    FramesFilterBar* framesFilterBar_ = nullptr;
    QProgressBar* loadProgress_ = nullptr;
    QPushButton* cancelLoad_ = nullptr;
    StatisticsWindow* statistics_ = nullptr;  // owned by the window, once opened
};

}  // namespace korvane
