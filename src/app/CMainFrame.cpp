/*
 * Builds the main window around the application object and turns menu, toolbar, drag and timer
 * events into calls on it. BuildMenus enters each command's action in actions_ by its id; the
 * toolbar, the command states and the mode switches then look actions up there, so the menus come
 * first. showsFrames_ decides which of two displays, the capture list or the frames list, receives
 * printing, copying, searching, filtering and CSV export. News comes back from the application as
 * signals, while a 250 ms timer reads what changes without one. Closing the window asks about
 * unsaved records, saves the layout and then ends the session.
 */
#include "CMainFrame.h"

#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QSplitter>
#include <QStackedWidget>
#include <QStandardPaths>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>
#include <filesystem>
#include <mutex>

#include "CAboutDlg.h"
#include "CFramesDlg.h"
#include "CGoToTimeDlg.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMarksDlg.h"
#include "CaptureFileError.h"
#include "CaptureListView.h"
#include "CaptureMarks.h"
#include "CapturePrinter.h"
#include "ChannelSettings.h"
#include "CsvRows.h"
#include "FileSaving.h"
#include "FilterBar.h"
#include "FindBar.h"
#include "FramePrintLayout.h"
#include "FrameProfile.h"
#include "FrameRows.h"
#include "FramesFilterBar.h"
#include "FramesListView.h"
#include "FramesTableModel.h"
#include "LockKeys.h"
#include "Profile.h"
#include "ProgramIcon.h"
#include "RecordStore.h"
#include "RowCells.h"
#include "SnapshotExport.h"
#include "StatisticsWindow.h"
#include "StatusPane.h"
#include "TextColumns.h"
#include "TickCounter.h"
#include "TimeEntry.h"
#include "TimelinePane.h"
#include "TimelineView.h"
#include "ToolbarIcons.h"
#include "ViewFonts.h"
#include "WholeFile.h"
#include "WiresharkRecipe.h"

namespace korvane {

namespace {

// Each value is the key of its action in actions_ and is also stored as the action's data. The
// three time values must stay consecutive, because the code converts by arithmetic: kTimeWall -
// kTimeRelative is 2, the format number SetTimeFormat takes, and SetTimeFormat adds the number
// back to find the action to check.
enum CommandId : int {
    kNew = 57600,
    kOpen = 57601,
    kSave = 57603,
    kSaveAs = 57604,
    kPrint = 57607,
    kPrintPreview = 57609,
    kPrintSetup = 57606,
    kSend = 57612,
    kRecentFile = 57616,
    kExit = 57665,
    kOpenPorts = 32771,
    kClosePorts = 32772,
    kConfig = 32773,
    kFlushBuffer = 32787,
    kCopy = 57634,
    kToolbar = 59392,
    kStatusBar = 59393,
    kForceUpdate = 32774,
    kExpertMode = 32775,
    kAsciiMode = 32776,
    kBinaryMode = 32777,
    kFont = 32778,
    kPrinterFont = 32779,
    kMirrorFont = 32780,
    kFind = 32790,
    kFindNext = 32791,
    kFindPrevious = 32792,
    kGoToTime = 32793,
    kTimeRelative = 32794,  // the three Time formats, in the order of rowCells::TimeFormat
    kTimeDelta = 32795,
    kTimeWall = 32796,
    kFilterBar = 32797,
    kFramesMode = 32798,
    kFrameSettings = 32799,
    kStatistics = 32800,
    kExport = 32801,
    kFollowNewRows = 32810,
    kToggleMark = 32811,
    kNextMark = 32812,
    kPreviousMark = 32813,
    kMarks = 32814,
    kTimeline = 32815,
    kAbout = 57664,
};

// These texts are both what the file dialogs show and what OnExport compares the chosen filter
// with, so a dialog and its comparison must use the same constant.
const char* const kFilter = "Korvan Files (*.kov)";
const char* const kPcapngFilter = "pcapng for Wireshark (*.pcapng)";
const char* const kCsvFilter = "CSV of the rows shown (*.csv)";

}  // namespace

// The order of the steps matters. The views exist before the bars that take them, the menus before
// the toolbar that reuses their actions, and the status bar before any signal is connected whose
// handler writes a message. RestoreGeometry comes after the bars because the window's least size
// depends on them. OnDocumentChanged runs last, to fill the title, the rows, the recent files and
// the command states for the document the application already holds.
CMainFrame::CMainFrame(CKorvaneApp& app, QWidget* parent) : QMainWindow(parent), app_(app) {
    // The list with the timeline and the find bar under it.
    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The display is pane 0 of the splitter and the timeline pane 1. ShowTimeline, RestoreGeometry
    // and SaveGeometry rely on these positions when they read or set sizes by index.
    splitter_ = new QSplitter(Qt::Vertical, central);
    views_ = new QStackedWidget(splitter_);
    list_ = new CaptureListView(app.Document(), views_);
    frames_ = new FramesListView(app.Document(), views_);
    views_->addWidget(list_);
    views_->addWidget(frames_);
    splitter_->addWidget(views_);
    timeline_ = std::make_unique<TimelinePane>(app.Document(), *list_, *frames_, splitter_);
    splitter_->addWidget(&timeline_->View());
    // Height gained when the window grows goes to the list, and the timeline keeps the height the
    // user gave it.
    splitter_->setStretchFactor(0, 1);
    splitter_->setStretchFactor(1, 0);
    // Dragging the handle cannot squeeze a pane to nothing. A timeline height of 0 in the profile
    // would be read as no height stored.
    splitter_->setChildrenCollapsible(false);
    findBar_ = new FindBar(*list_, central);
    column->addWidget(splitter_, 1);
    column->addWidget(findBar_);
    BuildNoticeStrip(column);
    setCentralWidget(central);
    filterBar_ = new FilterBar(*list_, this);
    framesFilterBar_ = new FramesFilterBar(*frames_, this);
    fonts_ = std::make_unique<ViewFonts>(app.fonts, list_);
    // The fonts ask for the printer through this callback, so no printer is looked up until
    // something really needs one.
    fonts_->defaultPrinter = [this]() -> QPaintDevice* { return &Printer(); };
    fonts_->ApplyStoredFonts();
    app_.SetView(&list_->Rows());
    app_.dialogParent = this;
    app_.askSavePath = [this] { return AskSavePath(); };
    list_->Rows().SetRefreshTimerProbe([&app] { return app.RefreshTimerRunning(); });
    frames_->Rows().SetOptions(frameProfile::Read(app.UserProfile()));
    // While a port is open the frames view gets the current tick count as the present moment. With
    // every port closed it gets no value, which tells it that the last frame can no longer be
    // continued by later bytes.
    frames_->SetLiveProbe([&app]() -> std::optional<std::int64_t> {
        if (!app.AnyPortOpen()) {
            return std::nullopt;  // no record comes any more
        }
        return CurrentTickCounter().Now();
    });
    UpdateFrameChannels();
    BuildMenus();
    BuildToolBar();
    BuildStatusBar();
    setWindowIcon(ProgramIcon());
    setAcceptDrops(true);
    RestoreGeometry();
    connect(&app_, &CKorvaneApp::StatusMessage, this,
            [this](const QString& text) { ShowMessage(text); });
    connect(&app_, &CKorvaneApp::StatesChanged, this, &CMainFrame::UpdateCommandStates);
    connect(&app_, &CKorvaneApp::MarksChanged, this, [this] {
        list_->ShowMarks();
        ShowModified();
    });
    connect(&app_, &CKorvaneApp::ChannelNotice, this,
            [this](int channel, const QString& text, bool trouble) {
                ShowNotice(notices_[channel], text, trouble);
            });
    connect(&app_, &CKorvaneApp::RecordingStateChanged, this,
            [this](const QString& problem) { ShowNotice(recordingPane_, problem, true); });
    connect(&app_, &CKorvaneApp::DocumentChanged, this, &CMainFrame::OnDocumentChanged);
    connect(&app_, &CKorvaneApp::TitleChanged, this, [this] {
        ShowTitle();
        UpdateRecentFiles();
    });
    // The connection is to the selection model the view has at this moment. Giving the view
    // another model would create a new selection model, and Copy would no longer follow the
    // selection until this is connected again.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CMainFrame::UpdateCommandStates);
    connect(frames_->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &CMainFrame::UpdateCommandStates);
    connect(&app_, &CKorvaneApp::StatesChanged, this, &CMainFrame::UpdateFrameChannels);
    OnDocumentChanged();
}

// The application outlives this window and holds a pointer to the list's rows and a callback that
// captures this. Both are replaced here, so that a later refresh or save does not reach a window
// that is gone.
CMainFrame::~CMainFrame() {
    app_.SetView(nullptr);
    app_.askSavePath = [] { return QString(); };
    // The views go with the widgets after this frame is gone: what they say then reaches nobody.
    for (QObject* view : {static_cast<QObject*>(list_), static_cast<QObject*>(frames_)}) {
        if (view != nullptr) {
            disconnect(view, nullptr, this, nullptr);
        }
    }
}

// Makes the printer at the first use and keeps it. Print, Print Setup and Print Preview share this
// one object, so the paper, printer and options chosen in one of them hold for the others until
// the window goes.
QPrinter& CMainFrame::Printer() {
    if (!printer_) {
        printer_ = CapturePrinter::DefaultPrinter();
    }
    return *printer_;
}

// The dialog writes the user's choices into the shared printer, from which the page range is then
// read back.
void CMainFrame::OnPrint() {
    QPrintDialog dialog(&Printer(), this);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    // A chosen range of pages 3 to 5 is passed on as 3 and 5. In every other case the pair is 1
    // and 0, where 0 means that no last page was given.
    const bool range = Printer().printRange() == QPrinter::PageRange;
    PrintShown(Printer(), range ? Printer().fromPage() : 1, range ? Printer().toPage() : 0);
}

// Prints the display the user sees, for OnPrint and for the preview alike. The capture list's rows
// go to the printer code directly, while the frames are wrapped in a layout that lives just for
// this call.
void CMainFrame::PrintShown(QPrinter& printer, int fromPage, int toPage) {
    if (showsFrames_) {
        FramePrintLayout layout(frames_->Rows());
        CapturePrinter::Print(printer, layout, *fonts_, fromPage, toPage);
    } else {
        CapturePrinter::Print(printer, list_->Rows(), *fonts_, fromPage, toPage);
    }
}

// The preview dialog emits paintRequested whenever it needs the pages drawn, which can be more
// than once, for instance after the paper is changed. Each time the whole display is drawn anew on
// the printer the dialog hands over.
void CMainFrame::OnPrintPreview() {
    QPrintPreviewDialog preview(&Printer(), this);
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
            [this](QPrinter* printer) { PrintShown(*printer); });
    preview.exec();
}

// The dialog's result is not looked at: on acceptance it has already stored the choices in the
// shared printer, and on Cancel there is nothing to undo.
void CMainFrame::OnPrintSetup() {
    // Chooses the printer and its options; nothing is printed here.
    QPrintDialog dialog(&Printer(), this);
    dialog.setWindowTitle("Print Setup");
    dialog.exec();
}

// Gives nullptr for an id that AddCommand has not registered. The callers in this class use the
// result without a check, so an id must have its menu entry before anything else refers to it.
QAction* CMainFrame::Action(int id) const {
    const auto found = actions_.find(id);
    return found == actions_.end() ? nullptr : found->second;
}

QString CMainFrame::MessageText() const {
    return message_->FullText();
}

// Splits the text at a tab into label and shortcut: "&New\tCtrl+N" becomes the label "&New" and
// the shortcut Ctrl+N, and a text without a tab gets no shortcut. The prompt is shown in the
// status bar while the pointer is on the entry. The action belongs to the menu; actions_ holds a
// plain pointer to it, and a second call with the same id would replace the first one there.
QAction* CMainFrame::AddCommand(QMenu* menu, int id, const QString& text, const QString& prompt,
                                const QString& tip) {
    QString label = text;
    QString shortcut;
    if (const auto tab = text.indexOf('\t'); tab >= 0) {
        label = text.left(tab);
        shortcut = text.mid(tab + 1);
    }
    auto* action = menu->addAction(label);
    if (!shortcut.isEmpty()) {
        action->setShortcut(QKeySequence(shortcut));
    }
    action->setStatusTip(prompt);
    // Without a tip of its own a command uses its label, stripped of the mnemonic sign and the
    // dots: "&Export..." gives "Export". The two remove calls change label itself, so they must
    // come after the menu entry was made from it.
    action->setToolTip(tip.isEmpty() ? label.remove('&').remove("...") : tip);
    action->setData(id);
    actions_[id] = action;
    return action;
}

// Makes every command's action and connects it either to the application, which does the work on
// the capture and the ports, or to this window, which first has to ask for a file or pick the
// display. The check marks and enabled states are mostly left to UpdateCommandStates.
void CMainFrame::BuildMenus() {
    QMenu* file = menuBar()->addMenu("&File");
    fileMenu_ = file;
    connect(AddCommand(file, kNew, "&New\tCtrl+N", "Create a new document", "New"),
            &QAction::triggered, &app_, &CKorvaneApp::NewDocument);
    connect(AddCommand(file, kOpen, "&Open...\tCtrl+O", "Open an existing document", "Open"),
            &QAction::triggered, this, [this] {
                // Cancelling the file dialog gives an empty path, and then nothing is opened.
                const QString path = QFileDialog::getOpenFileName(this, "Open", {}, kFilter);
                if (!path.isEmpty()) {
                    OpenFile(path);
                }
            });
    connect(AddCommand(file, kSave, "&Save\tCtrl+S", "Save the active document", "Save"),
            &QAction::triggered, this, &CMainFrame::OnSave);
    connect(AddCommand(file, kSaveAs, "Save &As...", "Save the active document with a new name",
                       "Save As"),
            &QAction::triggered, this, &CMainFrame::OnSaveAs);
    connect(AddCommand(file, kExport, "&Export...",
                       "Export the capture for other tools: pcapng for Wireshark, or the rows "
                       "shown as CSV for a spreadsheet"),
            &QAction::triggered, this, &CMainFrame::OnExport);
    file->addSeparator();
    connect(AddCommand(file, kPrint, "&Print...\tCtrl+P", "Print the active document", "Print"),
            &QAction::triggered, this, &CMainFrame::OnPrint);
    connect(
        AddCommand(file, kPrintPreview, "Print Pre&view", "Display full pages", "Print Preview"),
        &QAction::triggered, this, &CMainFrame::OnPrintPreview);
    connect(AddCommand(file, kPrintSetup, "P&rint Setup...",
                       "Change the printer and printing options", "Print Setup"),
            &QAction::triggered, this, &CMainFrame::OnPrintSetup);
    file->addSeparator();
    connect(AddCommand(file, kSend, "Sen&d...", "Send the active document through electronic mail",
                       "Send Mail"),
            &QAction::triggered, this, &CMainFrame::OnSend);
    file->addSeparator();
    // This entry marks the place of the recent files. UpdateRecentFiles inserts the real entries
    // in front of it and hides it while there are any; it stays disabled, as it opens nothing
    // itself.
    recentPlaceholder_ = AddCommand(file, kRecentFile, "Recent File", "Open this document");
    file->addSeparator();
    // Exit closes the window like its close button does, so both pass through closeEvent with its
    // question about unsaved records.
    connect(
        AddCommand(file, kExit, "E&xit", "Quit the application; prompts to save documents", "Exit"),
        &QAction::triggered, this, &QWidget::close);

    QMenu* communication = menuBar()->addMenu("&Communication");
    connect(AddCommand(communication, kOpenPorts, "&Open Ports", "Open Communication Ports",
                       "Open Ports"),
            &QAction::triggered, &app_, &CKorvaneApp::OnOpenPorts);
    connect(AddCommand(communication, kClosePorts, "&Close Ports", "Close Communication Ports",
                       "Close Ports"),
            &QAction::triggered, &app_, &CKorvaneApp::OnClosePorts);
    connect(AddCommand(communication, kConfig, "Confi&g...", "Configuration", "Config"),
            &QAction::triggered, &app_, &CKorvaneApp::OnConfig);
    communication->addSeparator();
    connect(AddCommand(communication, kFlushBuffer, "&Flush Buffer",
                       "Flush the communications buffer", "Flush Buffer"),
            &QAction::triggered, &app_, &CKorvaneApp::OnFlushBuffer);

    QMenu* edit = menuBar()->addMenu("&Edit");
    QAction* copy = AddCommand(edit, kCopy, "&Copy\tCtrl+C",
                               "Copy the selection and put it on the Clipboard", "Copy");
    // setShortcuts replaces the shortcut AddCommand set, which is why Ctrl+C is named again beside
    // Ctrl+Insert.
    copy->setShortcuts({QKeySequence("Ctrl+C"), QKeySequence("Ctrl+Insert")});
    connect(copy, &QAction::triggered, this, &CMainFrame::OnCopy);
    edit->addSeparator();
    connect(
        AddCommand(edit, kFind, "&Find...\tCtrl+F", "Find text or bytes in the rows shown", "Find"),
        &QAction::triggered, findBar_, &FindBar::Open);
    connect(AddCommand(edit, kFindNext, "Find &Next\tF3", "Find the next row that matches"),
            &QAction::triggered, findBar_, &FindBar::FindNext);
    connect(AddCommand(edit, kFindPrevious, "Find &Previous\tShift+F3",
                       "Find the previous row that matches"),
            &QAction::triggered, findBar_, &FindBar::FindPrevious);
    connect(AddCommand(edit, kGoToTime, "&Go to Time...\tCtrl+G",
                       "Go to the first row at or after a time"),
            &QAction::triggered, this, &CMainFrame::OnGoToTime);
    edit->addSeparator();
    connect(AddCommand(edit, kToggleMark, "Toggle &Mark\tCtrl+F2",
                       "Mark the selected rows, or take their marks away"),
            &QAction::triggered, this, &CMainFrame::OnToggleMark);
    connect(AddCommand(edit, kNextMark, "Nex&t Mark\tF2", "Go to the next marked row"),
            &QAction::triggered, this, [this] { GoToMark(true); });
    connect(AddCommand(edit, kPreviousMark, "Pre&vious Mark\tShift+F2",
                       "Go to the previous marked row"),
            &QAction::triggered, this, [this] { GoToMark(false); });
    connect(AddCommand(edit, kMarks, "M&arks...", "List the capture's marks"), &QAction::triggered,
            this, &CMainFrame::OnMarks);

    QMenu* view = menuBar()->addMenu("&View");
    QAction* toolbar =
        AddCommand(view, kToolbar, "&Toolbar", "Show or hide the toolbar", "Toggle ToolBar");
    toolbar->setCheckable(true);
    toolbar->setChecked(true);
    QAction* statusBarAction = AddCommand(view, kStatusBar, "&Status Bar",
                                          "Show or hide the status bar", "Toggle StatusBar");
    statusBarAction->setCheckable(true);
    statusBarAction->setChecked(true);
    connect(statusBarAction, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });
    // BuildToolBar sets this action's check mark and connects it, after the two filter bars have
    // been added to the window.
    QAction* filterBarAction = AddCommand(view, kFilterBar, "F&ilter Bar",
                                          "Show or hide the filter bar", "Toggle Filter Bar");
    filterBarAction->setCheckable(true);
    connect(AddCommand(view, kForceUpdate, "Force &Update", "Force the View Updating"),
            &QAction::triggered, &app_, &CKorvaneApp::OnForceUpdate);
    // Whether the display shown keeps its newest row in view: checked while it does, so that a
    // user who scrolled back sees that it does not; checking it goes to the newest row.
    QAction* follow = AddCommand(view, kFollowNewRows, "Follow &New Rows",
                                 "Keep the newest row in view as rows come (End goes there too)");
    follow->setCheckable(true);
    follow->setChecked(true);
    // The display is looked up each time this is called, not once here, so that the command acts
    // on whichever list is shown at that moment.
    const auto shown = [this]() -> CListViewEx& {
        return showsFrames_ ? static_cast<CListViewEx&>(*frames_) : *list_;
    };
    // Connected to triggered, which a user's choice emits and setChecked does not. The handler
    // below sets the check mark from the list's state, and that must not be sent back to the list
    // as a new request.
    connect(follow, &QAction::triggered, this, [shown](bool on) { shown().SetFollowNewRows(on); });
    for (CListViewEx* list :
         {static_cast<CListViewEx*>(list_), static_cast<CListViewEx*>(frames_)}) {
        // Both lists report their changes, but the mark tells about the display shown, so news
        // from the hidden one is passed over. UpdateCommandStates sets the mark again when the
        // display is switched.
        connect(list, &CListViewEx::FollowNewRowsChanged, this, [this, shown, list] {
            if (list == &shown()) {
                Action(kFollowNewRows)->setChecked(list->FollowsNewRows());
            }
        });
    }
    QAction* timelineAction = AddCommand(view, kTimeline, "Time&line",
                                         "Show or hide the timeline of the capture under the list");
    timelineAction->setCheckable(true);
    // ShowTimeline sets the check mark itself. Listening to triggered instead of toggled keeps
    // that from calling it a second time.
    connect(timelineAction, &QAction::triggered, this, &CMainFrame::ShowTimeline);
    view->addSeparator();
    connect(
        AddCommand(view, kExpertMode, "E&xpert Mode", "View List in Expert Mode", "Expert Mode"),
        &QAction::triggered, this, [this] {
            ShowFrames(false);
            list_->Rows().OnExpertMode();
            findBar_->Forget();
            UpdateCommandStates();
        });
    connect(AddCommand(view, kAsciiMode, "&ASCII Mode", "View List as ASCII Mode", "ASCII Mode"),
            &QAction::triggered, this, [this] {
                ShowFrames(false);
                list_->Rows().OnAsciiMode();
                findBar_->Forget();
                UpdateCommandStates();
            });
    connect(
        AddCommand(view, kBinaryMode, "&Binary Mode", "View list as binary mode", "Binary Mode"),
        &QAction::triggered, this, [this] {
            ShowFrames(false);
            list_->Rows().OnBinaryMode();
            findBar_->Forget();
            UpdateCommandStates();
        });
    connect(
        AddCommand(view, kFramesMode, "F&rames Mode",
                   "View the frames of a protocol, requests paired with responses", "Frames Mode"),
        &QAction::triggered, this, [this] {
            ShowFrames(true);
            UpdateCommandStates();
        });
    // Qt flips a checkable action at each click, so choosing the mode already active would uncheck
    // it. The handlers above therefore end with UpdateCommandStates, which sets all four marks
    // from the mode really in force.
    for (const int mode : {kExpertMode, kAsciiMode, kBinaryMode, kFramesMode}) {
        Action(mode)->setCheckable(true);
    }
    connect(AddCommand(view, kFrameSettings, "Frames S&ettings...",
                       "Choose the protocol of the frames view and its settings"),
            &QAction::triggered, this, &CMainFrame::OnFrameSettings);
    connect(AddCommand(view, kStatistics, "Statisti&cs...",
                       "Show the statistics of the frames: per unit and function, per port"),
            &QAction::triggered, this, &CMainFrame::OnStatistics);
    view->addSeparator();
    QMenu* timeFormat = view->addMenu("Time F&ormat");
    // An action group is exclusive by default: checking one format unchecks the other two, and
    // choosing the checked one leaves it checked.
    auto* timeFormats = new QActionGroup(this);
    const std::pair<int, const char*> formats[] = {
        {kTimeRelative, "&Seconds Since the First Record"},
        {kTimeDelta, "Seconds Since the &Previous Row"},
        {kTimeWall, "&Date and Time of Day"}};
    // The id is turned into the format number by subtraction: kTimeDelta - kTimeRelative is 1. The
    // id is copied into the handler, since the loop's variable is gone by the time it runs.
    for (const auto& [id, text] : formats) {
        QAction* action = AddCommand(timeFormat, id, text, "Choose how the Time column shows time");
        action->setCheckable(true);
        timeFormats->addAction(action);
        connect(action, &QAction::triggered, this,
                [this, id = id] { SetTimeFormat(id - kTimeRelative); });
    }
    view->addSeparator();
    connect(AddCommand(view, kFont, "&Font...", "Choose font"), &QAction::triggered, this,
            [this] { fonts_->OnFont(); });
    connect(AddCommand(view, kPrinterFont, "&Printer Font...", "Choose printer font"),
            &QAction::triggered, this, [this] {
                fonts_->OnPrinterFont();
                UpdateCommandStates();
            });
    connect(AddCommand(view, kMirrorFont, "&Mirror Font", "Make printer font mirror display font"),
            &QAction::triggered, this, [this] {
                fonts_->OnMirrorFont();
                UpdateCommandStates();
            });
    // Exactly one of these two is checked, depending on whether a printer font is set. Their
    // handlers call UpdateCommandStates afterwards, because the click has flipped the mark even
    // when the user then cancels the font dialog.
    Action(kPrinterFont)->setCheckable(true);
    Action(kMirrorFont)->setCheckable(true);

    QMenu* help = menuBar()->addMenu("&Help");
    connect(AddCommand(help, kAbout, "&About Korvane...",
                       "Display program information, version number and copyright", "About"),
            &QAction::triggered, this, [this] {
                CAboutDlg about(this);
                about.exec();
            });
    // Opening a menu brings the states up to date first, so that its entries also reflect changes
    // that no signal announced.
    for (QMenu* menu : {file, communication, edit, view, help}) {
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::UpdateCommandStates);
    }
}

// Needs the actions of BuildMenus: the buttons are the same action objects as the menu entries, so
// enabling or checking one shows in both places. It also places the filter bars and applies the
// time format and the timeline setting from the profile. The status bar does not exist yet while
// this runs, which SayIfStartUnknown allows for.
void CMainFrame::BuildToolBar() {
    toolBar_ = addToolBar("Toolbar");
    toolBar_->setObjectName("toolbar");
    toolBar_->setIconSize(QSize(24, 24));
    const std::vector<std::pair<int, ToolbarIcon>> groups[4] = {
        {{kNew, ToolbarIcon::New}, {kOpen, ToolbarIcon::Open}, {kSave, ToolbarIcon::Save}},
        {{kOpenPorts, ToolbarIcon::Go},
         {kClosePorts, ToolbarIcon::Stop},
         {kConfig, ToolbarIcon::Config}},
        {{kBinaryMode, ToolbarIcon::Binary},
         {kAsciiMode, ToolbarIcon::Ascii},
         {kExpertMode, ToolbarIcon::Expert},
         {kFramesMode, ToolbarIcon::Frames}},
        {{kPrint, ToolbarIcon::Print}, {kAbout, ToolbarIcon::About}},
    };
    for (int group = 0; group < 4; ++group) {
        if (group > 0) {
            toolBar_->addSeparator();
        }
        for (const auto& [id, icon] : groups[group]) {
            Action(id)->setIcon(MakeToolbarIcon(icon));
            toolBar_->addAction(Action(id));
        }
    }
    Action(kToolbar)->setChecked(true);
    // The action and the toolbar follow each other, so hiding the bar by another way, such as the
    // window's context menu, also clears the check mark. This does not go round in circles,
    // because setting a state that already holds emits nothing.
    connect(Action(kToolbar), &QAction::toggled, toolBar_, &QToolBar::setVisible);
    connect(toolBar_, &QToolBar::visibilityChanged, Action(kToolbar), &QAction::setChecked);
    addToolBar(filterBar_);
    addToolBar(framesFilterBar_);
    // The stack starts on its first page, the capture list, so the frames' bar starts hidden and
    // the list's bar is the active one.
    framesFilterBar_->hide();
    Action(kFilterBar)->setChecked(true);
    // View > Filter Bar shows or hides the filter bar of the display shown: the capture list's
    // or the frames view's.
    connect(Action(kFilterBar), &QAction::toggled, this,
            [this](bool on) { ActiveFilterBar()->setVisible(on); });
    for (QToolBar* bar :
         {static_cast<QToolBar*>(filterBar_), static_cast<QToolBar*>(framesFilterBar_)}) {
        // When the display is switched, one bar hides and the other may show. The check mark takes
        // notice of the active bar alone; otherwise hiding the bar of the display being left would
        // look as if the user had switched filter bars off.
        connect(bar, &QToolBar::visibilityChanged, this, [this, bar](bool visible) {
            if (bar == ActiveFilterBar()) {
                Action(kFilterBar)->setChecked(visible);
            }
        });
    }
    // An empty problem means the filter was accepted, and "Ready" then clears any complaint about
    // an earlier one. The set of rows shown has changed, so the find bar is told to forget and the
    // count of rows in the status bar is renewed at once instead of at the next tick.
    connect(filterBar_, &FilterBar::FilterChanged, this, [this](const QString& problem) {
        ShowMessage(problem.isEmpty() ? QString("Ready") : problem);
        findBar_->Forget();
        UpdateStatusPanes();
    });
    connect(framesFilterBar_, &FramesFilterBar::FilterChanged, this,
            [this](const QString& problem) {
                ShowMessage(problem.isEmpty() ? QString("Ready") : problem);
                findBar_->Forget();
                UpdateStatusPanes();
            });
    // The Time format chosen last time.
    const std::string format = app_.UserProfile().ReadString("Settings", "TimeFormat", "relative");
    // Any word other than "delta" and "wall", also a damaged entry, gives 0, the relative format.
    // The words must match those SetTimeFormat writes.
    SetTimeFormat(format == "delta" ? 1 : format == "wall" ? 2 : 0);
    // The timeline as it was left, shown the first time.
    ShowTimeline(app_.UserProfile().ReadInt("Window", "Timeline", 1) != 0);
}

// Shows or hides the timeline, keeps its check mark in step and stores the choice, so that the
// next start finds it. Both the menu and BuildToolBar come through here.
void CMainFrame::ShowTimeline(bool shown) {
    QWidget& view = timeline_->View();
    // The height has to be read before the view is hidden, since a hidden pane has size 0 in a
    // splitter. During construction the view is not visible yet, so a start with the timeline off
    // leaves the stored height alone.
    if (!shown && view.isVisible()) {
        app_.UserProfile().WriteInt("Window", "TimelineHeight", splitter_->sizes().value(1));
    }
    view.setVisible(shown);
    Action(kTimeline)->setChecked(shown);
    app_.UserProfile().WriteInt("Window", "Timeline", shown ? 1 : 0);
    if (shown) {
        // As tall as it was left (a widget shown again in a splitter would get its least).
        const int height = TimelineHeight();
        const QList<int> sizes = splitter_->sizes();
        const int both = sizes.value(0) + sizes.value(1);
        // The total stays the same and the list gives up what the timeline needs: sizes of 600 and
        // 50 with a height of 200 become 450 and 200. When the total is not more than the wanted
        // height, as before the first layout, the sizes are left alone and RestoreGeometry sets
        // them later.
        if (both > height) {
            splitter_->setSizes({both - height, height});
        }
        timeline_->Refresh();
    }
}

int CMainFrame::TimelineHeight() const {
    // A fifth of a first window's height the first time.
    const int height = app_.UserProfile().ReadInt("Window", "TimelineHeight", 0);
    // A missing, zero or negative entry gives 200, and a large one is cut: 5000 becomes 2000, so
    // that a damaged profile cannot ask for an absurd height.
    return height > 0 ? std::min(height, 2000) : 200;
}

// Lays out one line for each channel's notice and one for the recording's, all hidden until
// ShowNotice gives them text. The widgets are made without a parent; adding them to the layouts
// gives them one, which then owns them.
void CMainFrame::BuildNoticeStrip(QLayout* column) {
    noticeStrip_ = new QWidget;
    auto* lines = new QVBoxLayout(noticeStrip_);
    lines->setContentsMargins(4, 2, 4, 2);
    lines->setSpacing(0);
    // The loop variable is a reference to the pointer, so each new pane is stored in notices_
    // itself and not in a copy.
    for (StatusPane*& pane : notices_) {
        pane = new StatusPane;
        lines->addWidget(pane);
    }
    recordingPane_ = new StatusPane;
    lines->addWidget(recordingPane_);
    for (StatusPane* pane : {notices_[0], notices_[1], recordingPane_}) {
        pane->setVisible(false);
    }
    noticeStrip_->setVisible(false);
    column->addWidget(noticeStrip_);
}

// Shows a text in red for trouble or in green for good news; an empty text takes the line away.
// The strip itself goes when its last line has become empty.
void CMainFrame::ShowNotice(StatusPane* pane, const QString& text, bool trouble) {
    pane->setStyleSheet(trouble ? "QLabel { color: #b00000; font-weight: bold; }"
                                : "QLabel { color: #006400; font-weight: bold; }");
    pane->SetFullText(text);
    pane->setVisible(!text.isEmpty());
    // The texts are asked, not the panes' visibility: a child of a hidden widget counts as not
    // visible, so a hidden strip would never find a reason to open.
    noticeStrip_->setVisible(!notices_[0]->FullText().isEmpty() ||
                             !notices_[1]->FullText().isEmpty() ||
                             !recordingPane_->FullText().isEmpty());
}

// Creates every pane that ShowMessage, UpdateStatusPanes and UpdateLockPanes write to, so none of
// those may run earlier, apart from the first message here. Ordinary widgets stand on the left,
// where a temporary prompt can cover them; permanent ones stand on the right and stay visible.
void CMainFrame::BuildStatusBar() {
    // The message pane shares the room with the channel panes: a long message gives way as they
    // do (paths first), and its whole text is its tooltip.
    message_ = new StatusPane;
    ShowMessage("Ready");
    statusBar()->addWidget(message_, 1);
    // Shown while a capture file is read.
    loadProgress_ = new QProgressBar;
    loadProgress_->setRange(0, 100);
    loadProgress_->setMaximumWidth(160);
    loadProgress_->setVisible(false);
    statusBar()->addWidget(loadProgress_);
    cancelLoad_ = new QPushButton("Cancel");
    cancelLoad_->setVisible(false);
    statusBar()->addWidget(cancelLoad_);
    connect(cancelLoad_, &QPushButton::clicked, &app_, &CKorvaneApp::CancelLoad);
    // A percentage from 0 up shows the bar and the Cancel button; -1, sent once the reading has
    // ended, hides both and leaves the bar's value alone.
    connect(&app_, &CKorvaneApp::LoadProgress, this, [this](int percent) {
        loadProgress_->setVisible(percent >= 0);
        cancelLoad_->setVisible(percent >= 0);
        if (percent >= 0) {
            loadProgress_->setValue(percent);
        }
    });
    for (StatusPane*& pane : channelStates_) {
        pane = new StatusPane;
        statusBar()->addPermanentWidget(pane);
    }
    filterPane_ = new QLabel;
    filterPane_->setVisible(false);
    statusBar()->addPermanentWidget(filterPane_);
    recordCount_ = new QLabel;
    statusBar()->addPermanentWidget(recordCount_);
    const char* names[] = {"CAP", "NUM", "SCRL"};
    for (int i = 0; i < 3; ++i) {
        lockPanes_[i] = new QLabel;
        // Each pane is as wide as its word plus 8 pixels from the start, so the other panes do not
        // move when a lock key is switched and the word comes or goes.
        lockPanes_[i]->setMinimumWidth(fontMetrics().horizontalAdvance(names[i]) + 8);
        lockPanes_[i]->setAlignment(Qt::AlignCenter);
        statusBar()->addPermanentWidget(lockPanes_[i]);
    }
    // A prompt is shown where the message pane was: while it shows, the channel panes keep only
    // their state, so that the prompt has the room it needs.
    connect(statusBar(), &QStatusBar::messageChanged, this, [this](const QString& prompt) {
        // The bar sends an empty prompt when a temporary message ends, and the channel panes then
        // get their full width back.
        for (StatusPane* pane : channelStates_) {
            pane->setMaximumWidth(prompt.isEmpty() ? QWIDGETSIZE_MAX
                                                   : pane->minimumSizeHint().width());
        }
    });
    // Runs four times a second. Records arrive and devices change state without a signal to this
    // window, and the lock keys are simply read each time.
    auto* timer = new QTimer(this);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateLockPanes);
    connect(timer, &QTimer::timeout, this, &CMainFrame::UpdateStatusPanes);
    connect(timer, &QTimer::timeout, this, &CMainFrame::ShowModified);  // records come any time
    timer->start(250);
    UpdateLockPanes();
}

// Every message goes through here, so that the pane's width is fitted again to the new text.
void CMainFrame::ShowMessage(const QString& text) {
    message_->SetFullText(text);
    FitMessagePane();
}

// Sets the message pane's least width. With a bar 900 wide and two other visible panes needing 150
// and 92, others is 8 + 158 + 100 = 266 and 634 remain. A message wanting 120 gets 120, while one
// wanting 700 gets 634 and has to shorten its paths.
void CMainFrame::FitMessagePane() {
    // Whole where it is short; a long one takes no more than the other panes leave at their
    // least (the channel panes their states), and its paths give way.
    constexpr int kBetween = 8;  // the status bar's spacing and the size grip's share, per pane
    int others = kBetween;
    for (const QWidget* pane : statusBar()->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // isVisibleTo tells whether a pane would show once the bar does, so the sum is also right
        // before the window has been shown.
        if (pane != message_ && pane->isVisibleTo(statusBar())) {
            others += std::max(pane->minimumWidth(), pane->minimumSizeHint().width()) + kBetween;
        }
    }
    // In a very narrow window the others can need more than the bar has; the room is then 0 and
    // not negative.
    const int room = std::max(0, statusBar()->width() - others);
    message_->setMinimumWidth(std::min(message_->sizeHint().width(), room));
}

void CMainFrame::UpdateLockPanes() {
    const LockKeys keys = ReadLockKeys();
    lockPanes_[0]->setText(keys.caps ? "CAP" : "");
    lockPanes_[1]->setText(keys.num ? "NUM" : "");
    lockPanes_[2]->setText(keys.scroll ? "SCRL" : "");
}

// Reads the state of the channels, the record count and the filter anew each time instead of
// keeping any of it, so it may be called as often as wanted. It runs from the timer, after filter
// changes and at the start of UpdateCommandStates.
void CMainFrame::UpdateStatusPanes() {
    ApplicationCore& core = app_.Core();
    for (int channel = 0; channel < 2; ++channel) {
        const CKorvaneDevice& device = core.Device(channel);
        StatusPane* pane = channelStates_[channel];
        pane->setVisible(core.enabled[static_cast<std::size_t>(channel)]);
        // The first condition that holds gives the word, so waiting for a lost device is shown
        // ahead of capturing, and capturing ahead of merely open.
        const QString state = device.WaitingForDevice() ? "waiting for the device"
                              : device.IsCapturing()    ? "capturing"
                              : device.IsOpen()         ? "open"
                                                        : "closed";
        const std::string path =
            device.IsOpen() ? device.DevicePath() : core.ResolveDevice(core.portNumber[channel]);
        // The state first; the device's path gives way when the pane is narrow.
        const QString lead =
            QString("COM%1: %2, %3, ")
                .arg(core.portNumber[channel])
                .arg(state, QString::fromStdString(FormatSettings(device.GetLineSettings())));
        pane->SetShortestText(lead + QChar(0x2026));
        pane->SetFullText(lead + QString::fromStdString(path));
    }
    std::size_t records = 0;
    {
        // Capture threads add records while this runs. The lock is held just for reading the size,
        // not while the text is made.
        const std::lock_guard lock(app_.Document().documentLock);
        records = app_.Document().allRecords.size();
    }
    recordCount_->setText(QString("%1 records").arg(records));
    if (showsFrames_) {
        const FrameRows& frames = frames_->Rows();
        QString text =
            QString("showing %1 of %2 frames").arg(frames.RowCount()).arg(frames.TotalRowCount());
        // A third port's bytes make no frames: said, so that they do not vanish unseen.
        const auto unplanned = frames.Unplanned();
        for (const auto& [port, bytes] : unplanned) {
            text += QString("; COM%1 (%2 bytes) on neither channel").arg(port).arg(bytes);
        }
        // The pane also appears without a filter when some port's bytes were left out of the
        // frames, since that message must not stay hidden.
        filterPane_->setVisible(frames.Filter().IsActive() || !unplanned.empty());
        filterPane_->setText(text);
    } else {
        const CKorvaneView& rows = list_->Rows();
        filterPane_->setVisible(rows.Filter().IsActive());
        filterPane_->setText(
            QString("showing %1 of %2 rows").arg(rows.RowCount()).arg(rows.TotalRowCount()));
    }
    std::vector<int> ports;
    for (int channel = 0; channel < 2; ++channel) {
        const int port = core.portNumber[channel];
        // A port is offered once even if both channels name it: with both enabled on COM3 the list
        // is 3, not 3 and 3. Disabled channels add nothing.
        if (core.enabled[static_cast<std::size_t>(channel)] &&
            std::find(ports.begin(), ports.end(), port) == ports.end()) {
            ports.push_back(port);
        }
    }
    filterBar_->SetPorts(ports);
    framesFilterBar_->SetPorts(ports);
    FitMessagePane();  // the other panes' least widths follow what they say
}

// Works on all selected rows as one. With three rows selected of which one is unmarked, mark is
// true and just that row changes, so all three end up marked; a second call then finds all of them
// marked and takes the three marks away.
void CMainFrame::OnToggleMark() {
    CKorvaneView& rows = list_->Rows();
    const std::vector<std::size_t> selected = list_->SelectedRows();
    if (selected.empty()) {
        ShowMessage("Select the rows to mark first");
        return;
    }
    // Marks every selected row unless all of them are marked: then their marks go.
    const bool mark = std::any_of(selected.begin(), selected.end(),
                                  [&rows](std::size_t row) { return !rows.IsRowMarked(row); });
    for (const std::size_t row : selected) {
        // ToggleMark flips a row's mark, so rows already in the wanted state must be skipped or
        // they would lose it.
        if (rows.IsRowMarked(row) != mark) {
            (void)rows.ToggleMark(row);
        }
    }
    list_->ShowMarks();
    ShowModified();
    const QString which = selected.size() == 1 ? QString("Row %1").arg(selected.front() + 1)
                                               : QString("%1 rows").arg(selected.size());
    ShowMessage(which + (mark ? " marked" : ": marks taken away"));
}

// Searches from the current row in the given direction; with no current row, the search gets an
// empty start. It does not wrap round: at the end it stays where it is and says why.
void CMainFrame::GoToMark(bool next) {
    CKorvaneView& rows = list_->Rows();
    const std::optional<std::size_t> from = list_->CurrentRow();
    const std::optional<std::size_t> row =
        next ? rows.NextMarkedRow(from) : rows.PreviousMarkedRow(from);
    if (!row) {
        // The lock is released before the message is shown, so capture threads do not wait for the
        // status bar.
        bool any = false;
        {
            const std::lock_guard lock(rows.Document().documentLock);
            any = !rows.Document().marks.empty();
        }
        ShowMessage(!any   ? QString("The capture has no marks")
                    : next ? QString("No further mark after this row")
                           : QString("No mark before this row"));
        return;
    }
    list_->GoToRow(*row, QAbstractItemView::PositionAtCenter);
    ShowMessage(QString("Mark on row %1").arg(*row + 1) + MarkTexts(*row));
}

// A row can stand for several records, given as the span from begin up to but not including end.
// With a span of 10 to 13 and marks "start" on 10 and "error" on 12, the result is ": start;
// error"; a mark on 13 belongs to the next row. Marks without a text are skipped, and with none
// left the result is empty.
QString CMainFrame::MarkTexts(std::size_t row) const {
    const CKorvaneView& rows = list_->Rows();
    const CKorvaneView::RecordSpan span = rows.RecordsOfRow(row);
    QString texts;
    const std::lock_guard lock(rows.Document().documentLock);
    const CaptureMarks& marks = rows.Document().marks;
    for (auto mark = marks.LowerBound(span.begin); mark != marks.end() && mark->first < span.end;
         ++mark) {
        if (!mark->second.empty()) {
            texts += (texts.isEmpty() ? ": " : "; ") + QString::fromStdString(mark->second);
        }
    }
    return texts;
}

// Gathers the marks in three passes whose vectors run in parallel: entry i of marks, records and
// entries is about the same mark. Of 10,250 marks the first 10,000 are listed and more is 250,
// which the dialog is given beside the list.
void CMainFrame::OnMarks() {
    constexpr std::size_t kListed = 10'000;
    CKorvaneView& rows = list_->Rows();
    CKorvaneDoc& doc = rows.Document();
    // The marks are taken under the lock; their records (which never change once stored) and
    // rows after it, so that no capture thread waits for them.
    std::vector<std::pair<std::uint64_t, std::string>> marks;
    // The shared pointer keeps the records alive after the lock is released, even if the document
    // moves on to another store meanwhile.
    std::shared_ptr<const RecordStore> store;
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    std::size_t more = 0;
    {
        const std::lock_guard lock(doc.documentLock);
        store = doc.allRecords.Shared();
        first = store->First();
        end = store->End();
        for (const auto& [number, text] : doc.marks) {
            if (marks.size() == kListed) {
                more = doc.marks.size() - kListed;
                break;
            }
            marks.emplace_back(number, text);
        }
    }
    std::vector<std::unique_ptr<CKovBloc>> records;
    for (const auto& mark : marks) {
        // A mark may carry a number outside the range the store holds. It gets a null record here
        // and is still listed, but without a time.
        records.push_back(mark.first >= first && mark.first < end ? store->Copy(mark.first)
                                                                  : nullptr);
    }
    std::vector<CMarksDlg::Entry> entries;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        CMarksDlg::Entry entry;
        if (records[i]) {
            // In seconds since the first record, or as the date and time while the list shows it.
            std::string time;
            // The delta format is replaced by the relative one, because a time since the previous
            // row says nothing in a list where that row is missing.
            const bool wall = rows.TimeFormat() == rowCells::TimeFormat::kWall;
            rowCells::AppendTimeText(
                time, *records[i], doc,
                wall ? rowCells::TimeFormat::kWall : rowCells::TimeFormat::kRelative, std::nullopt);
            entry.time = QString::fromStdString(time).trimmed();
        }
        entry.row = rows.RowOfRecord(marks[i].first);
        entry.text = QString::fromStdString(marks[i].second);
        entries.push_back(std::move(entry));
    }
    CMarksDlg dialog(entries, more, this);
    dialog.go = [this](std::size_t row) {
        list_->GoToRow(row, QAbstractItemView::PositionAtCenter);
        ShowMessage(QString("Mark on row %1").arg(row + 1) + MarkTexts(row));
    };
    // When runMarksDialog is set it receives the finished dialog in place of exec, so the entries
    // and go can be used without a modal loop.
    if (runMarksDialog) {
        runMarksDialog(dialog);
    } else {
        dialog.exec();
    }
}

// The prompt names the forms that the display shown accepts: the frames take seconds, the capture
// list also dates and times of day.
void CMainFrame::OnGoToTime() {
    QString prompt;
    if (showsFrames_) {
        prompt = "Seconds since the capture's first record:";
    } else if (list_->Rows().TimeFormat() == rowCells::TimeFormat::kWall) {
        // The form the Time column shows is offered first; every form is taken.
        prompt =
            "Date and time of day (2026-12-16 17:59:36.5), a time of day (17:59:36) or "
            "seconds since the capture's first record:";
    } else {
        prompt =
            "Seconds since the capture's first record, or a date and time of day "
            "(2026-12-16 17:59:36.5) or a time of day (17:59:36):";
    }
    // Each display has its own remembered text, since a date typed for the list would be refused
    // for the frames. The text is taken back after the dialog ends, however it ended, and is
    // offered next time.
    CGoToTimeDlg dialog(prompt, showsFrames_ ? goToFrameText_ : goToTimeText_, this);
    dialog.go = [this](const QString& text) { return GoToTime(text.toStdString()); };
    dialog.exec();
    (showsFrames_ ? goToFrameText_ : goToTimeText_) = dialog.Text();
}

// Gives an empty string when it went to a row and otherwise the reason to show in the dialog. In
// the frames display 12.5 leads to the first shown frame at or after 12.5 seconds, and a date is
// refused because it is no number. In the capture list TimeEntry reads the text and supplies the
// error.
QString CMainFrame::GoToTime(const std::string& text) {
    std::optional<std::size_t> row;
    std::string error;
    if (showsFrames_) {
        bool ok = false;
        const double seconds = QString::fromStdString(text).trimmed().toDouble(&ok);
        if (!ok) {
            return "Not a number of seconds: give seconds since the capture's first record (12.5)";
        }
        row = frames_->Rows().FirstRowAtOrAfter(seconds);
        if (!row) {
            return "No row shown is at or after that time";
        }
        frames_->GoToRow(*row, QAbstractItemView::PositionAtTop);
    } else {
        row = TimeEntry::FindRow(list_->Rows(), text, error);
        if (!row) {
            return QString::fromStdString(error);
        }
        list_->GoToRow(*row, QAbstractItemView::PositionAtTop);
    }
    ShowMessage("Ready");  // no word of an earlier time left standing
    return {};
}

// Applies a format to the list, the timeline, the menu and the profile together, so that they
// cannot disagree. BuildToolBar calls it with the stored format, and the menu with the one chosen.
void CMainFrame::SetTimeFormat(int format) {
    // Numbers outside 0 to 2 are brought to the nearest end, so 7 becomes 2, the date and time.
    // Without this the index into names below could run past its end.
    const auto chosen = static_cast<rowCells::TimeFormat>(std::clamp(format, 0, 2));
    list_->Rows().SetTimeFormat(chosen);
    if (chosen == rowCells::TimeFormat::kWall) {
        // The date and time of day need a wider column than the seconds.
        QHeaderView* header = list_->horizontalHeader();
        const int needed =
            list_->fontMetrics().horizontalAdvance("0000-00-00 00:00:00.000000 MMMM");
        // The column is widened when the text would not fit and is not narrowed again, so a width
        // the user made larger stays.
        if (header->sectionSize(rowCells::kTime) < needed) {
            header->resizeSection(rowCells::kTime, needed);
        }
    }
    list_->viewport()->update();
    timeline_->SetWallTime(chosen == rowCells::TimeFormat::kWall);
    // setChecked does not emit triggered, so checking the entry here does not call this method
    // again.
    Action(kTimeRelative + static_cast<int>(chosen))->setChecked(true);
    // In the order of the enum, and the same words that BuildToolBar looks for when it reads the
    // profile.
    const char* names[] = {"relative", "delta", "wall"};
    app_.UserProfile().WriteString("Settings", "TimeFormat", names[static_cast<int>(chosen)]);
    SayIfStartUnknown();
}

// Explains an empty Time column in the date format. An empty capture is not reported, since there
// is no row whose time could be missing.
void CMainFrame::SayIfStartUnknown() {
    // BuildToolBar sets the format before the message pane exists, so the pane may still be null
    // here. The constructor's closing call of OnDocumentChanged asks again once it is there.
    if (list_->Rows().TimeFormat() != rowCells::TimeFormat::kWall || message_ == nullptr) {
        return;
    }
    bool unknownStart = false;
    {
        const std::lock_guard lock(app_.Document().documentLock);
        unknownStart = !app_.Document().wallClock && !app_.Document().allRecords.empty();
    }
    if (unknownStart) {
        const QString text(
            "This capture does not say when it started: the Time column stays empty");
        ShowMessage(text);
    }
}

QToolBar* CMainFrame::ActiveFilterBar() const {
    return showsFrames_ ? static_cast<QToolBar*>(framesFilterBar_) : filterBar_;
}

// Switches the stack, the filter bar, the find bar's target and the timeline to one display. The
// user's wish to see a filter bar carries over from the one to the other.
void CMainFrame::ShowFrames(bool frames) {
    // Read before anything changes, because hiding and showing the bars sends signals that can set
    // this check mark. showsFrames_ is changed before the bars for the same reason:
    // ActiveFilterBar must already name the new one when those signals arrive.
    const bool barShown = Action(kFilterBar)->isChecked();
    showsFrames_ = frames;
    views_->setCurrentWidget(frames ? static_cast<QWidget*>(frames_) : list_);
    filterBar_->setVisible(!frames && barShown);
    framesFilterBar_->setVisible(frames && barShown);
    Action(kFilterBar)->setChecked(barShown);
    findBar_->SetTarget(frames ? FindBar::Of(*frames_) : FindBar::Of(*list_));
    timeline_->ShowFrames(frames);
}

void CMainFrame::OnCopy() {
    if (showsFrames_) {
        frames_->Copy();
    } else {
        list_->Copy();
    }
}

// Tells the frames which port and line settings each channel has, at the start and again whenever
// the application reports a change of states. The model is then brought in step with the rows,
// which may be different under the new settings.
void CMainFrame::UpdateFrameChannels() {
    ApplicationCore& core = app_.Core();
    std::array<FrameSplitter::Port, 2> channels{};
    for (int channel = 0; channel < 2; ++channel) {
        const auto index = static_cast<std::size_t>(channel);
        // A disabled channel is passed as port 0, which the export also reads as no port.
        channels[index].number = core.enabled[index] ? core.portNumber[index] : 0;
        channels[index].line = core.GetLineSettings(channel);
    }
    frames_->Rows().SetChannels(channels);
    frames_->Model().Sync();
}

// Works on a copy of the options held by the dialog, so Cancel changes nothing. On OK the frames
// take them first, then the profile, and the view is shown anew.
void CMainFrame::OnFrameSettings() {
    CFramesDlg dialog(this);
    dialog.options = frames_->Rows().Options();
    dialog.LoadControls();
    if (dialog.exec() != QDialog::Accepted) {
        return;
    }
    frames_->Rows().SetOptions(dialog.options);
    frameProfile::Write(app_.UserProfile(), dialog.options);
    frames_->Refresh();
}

// The window is made at the first use and kept as a child of this one. A row chosen in it comes
// back through ShowFrameRow.
void CMainFrame::OnStatistics() {
    // One window, opened again where it was; it reads the frames each time it is opened.
    if (statistics_ == nullptr) {
        statistics_ = new StatisticsWindow(app_, *frames_, this);
        connect(statistics_, &StatisticsWindow::RowChosen, this, &CMainFrame::ShowFrameRow);
    }
    statistics_->Refresh();
    statistics_->show();
    statistics_->raise();
    statistics_->activateWindow();
}

// Switches by triggering the menu command, so the check marks and command states change just as
// they do when the user picks Frames Mode.
void CMainFrame::ShowFrameRow(std::size_t row) {
    if (!showsFrames_) {
        Action(kFramesMode)->trigger();
    }
    // The statistics may have been read some time ago, and a filter or a new capture can have left
    // fewer rows since. A row that no longer exists is not gone to, but the window still comes to
    // the front.
    if (row < frames_->ListRowCount()) {
        frames_->GoToRow(row, QAbstractItemView::PositionAtCenter);
    }
    raise();
    activateWindow();
}

// Derives every command's enabled and checked state from the application and the views, without
// remembering anything, so calling it once too often does no harm. A new command whose state
// depends on the ports, the loading or the display belongs here.
void CMainFrame::UpdateCommandStates() {
    UpdateStatusPanes();
    // While a file is read, nothing may change the capture or the ports under it.
    const bool idle = !app_.IsLoading();
    const bool closed = app_.CanOpenPorts();
    Action(kOpenPorts)->setEnabled(closed && idle);
    Action(kConfig)->setEnabled(closed && idle);
    Action(kClosePorts)->setEnabled(!closed && idle);
    // Send is in this list too, but its state is set again further down, where a mail command must
    // also be found. That later line has to stay after this loop.
    for (const int id : {kNew, kOpen, kSave, kSaveAs, kPrint, kPrintPreview, kSend, kFind,
                         kFindNext, kFindPrevious}) {
        Action(id)->setEnabled(idle);
    }
    // Marks are on the capture list's rows.
    for (const int id : {kToggleMark, kNextMark, kPreviousMark, kMarks}) {
        Action(id)->setEnabled(idle && !showsFrames_);
    }
    for (QAction* recent : recentActions_) {
        recent->setEnabled(idle);
    }
    // Not tied to the loading: this depends on an open port or on records still waiting to be
    // taken.
    Action(kFlushBuffer)->setEnabled(app_.CanFlushBuffer());
    const auto mode = list_->Rows().displayMode();
    Action(kExpertMode)->setChecked(!showsFrames_ && mode == CKorvaneView::kExpert);
    Action(kAsciiMode)->setChecked(!showsFrames_ && mode == CKorvaneView::kAscii);
    Action(kBinaryMode)->setChecked(!showsFrames_ && mode == CKorvaneView::kBinary);
    Action(kFramesMode)->setChecked(showsFrames_);
    Action(kFollowNewRows)
        ->setChecked(showsFrames_ ? frames_->FollowsNewRows() : list_->FollowsNewRows());
    // The search for xdg-email is repeated at each call, so installing it while the program runs
    // enables the command without a restart.
    Action(kSend)->setEnabled(idle && !QStandardPaths::findExecutable("xdg-email").isEmpty());
    Action(kCopy)->setEnabled(showsFrames_ ? !frames_->SelectedRows().empty()
                                           : !list_->SelectedRows().empty());
    Action(kPrinterFont)->setChecked(fonts_->HasPrinterFont());
    Action(kMirrorFont)->setChecked(!fonts_->HasPrinterFont());
    Action(kRecentFile)->setEnabled(false);
}

// "[*]" is Qt's place for the modified sign: "demo.kov[*] - Korvane" shows as "demo.kov* -
// Korvane" while records are unsaved and without the star otherwise. Doubling it makes Qt show the
// characters themselves. ShowModified follows at once, because the new title may belong to a
// capture in another state.
void CMainFrame::ShowTitle() {
    // The mark goes after the name, as desktop programs put it; a "[*]" in a file's name is
    // shown as it is.
    setWindowTitle(
        CKorvaneApp::TitleOf(QString(app_.DocumentName()).replace("[*]", "[*][*]") + "[*]"));
    ShowModified();
}

void CMainFrame::ShowModified() {
    setWindowModified(app_.HasUnsavedRecords());
}

// Brings everything that depends on the document up to date after New, Open or a recovery, and
// once at the end of the constructor. The command states come after the rows are renewed, since
// they read the selection and the row counts.
void CMainFrame::OnDocumentChanged() {
    ShowTitle();
    list_->Rows().OnInitialUpdate();
    findBar_->Forget();
    UpdateRecentFiles();
    UpdateCommandStates();
    SayIfStartUnknown();  // a file just opened while the Time column shows dates
}

// Rebuilds the entries from the application's list, which may have been reordered, instead of
// patching the menu.
void CMainFrame::UpdateRecentFiles() {
    for (QAction* action : recentActions_) {
        fileMenu_->removeAction(action);
        // The entry being removed can be the one just clicked: opening its file changes the
        // document, which leads here while its handler is still running. deleteLater lets that
        // handler finish first.
        action->deleteLater();
    }
    recentActions_.clear();
    const QStringList files = app_.RecentFiles();
    recentPlaceholder_->setVisible(files.isEmpty());
    // The number doubles as the mnemonic, so the first entry is reached with the key 1.
    int number = 1;
    for (const QString& path : files) {
        // An "&" in the name is shown as it is, never read as a mnemonic.
        auto* action = new QAction(
            QString("&%1 %2").arg(number++).arg(QString(path).replace("&", "&&")), fileMenu_);
        action->setStatusTip("Open this document");
        connect(action, &QAction::triggered, this, [this, path] {
            // A file that still exists stays in the list even though opening it failed, since the
            // user may simply have cancelled or the ports may have been kept open.
            if (!OpenFile(path) && !QFileInfo::exists(path)) {
                app_.RemoveRecentFile(path);  // gone: it leaves the list
            }
        });
        // Inserting each entry in front of the placeholder keeps the order of the list.
        fileMenu_->insertAction(recentPlaceholder_, action);
        recentActions_.push_back(action);
    }
}

// The window's events go on while a file is read, so a drop or a recent file could ask for a
// second one. Such a request is refused here with false, before it reaches the application.
bool CMainFrame::OpenFile(const QString& path) {
    return !app_.IsLoading() && app_.OpenDocument(path);
}

// A capture without a file name yet goes the way of Save As.
void CMainFrame::OnSave() {
    if (app_.DocumentPath().isEmpty()) {
        OnSaveAs();
    } else {
        app_.SaveDocument(app_.DocumentPath());
    }
}

// Serves Save As and also the application, which calls it through askSavePath when an untitled
// capture has to be saved first. An empty result means the user cancelled. A name typed without an
// ending gets one: "demo" becomes "demo.kov".
QString CMainFrame::AskSavePath() {
    QFileDialog dialog(this, "Save As", {}, kFilter);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix("kov");
    if (dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty()) {
        return dialog.selectedFiles().first();
    }
    return {};
}

void CMainFrame::OnSaveAs() {
    const QString path = AskSavePath();
    if (!path.isEmpty()) {
        app_.SaveDocument(path);
    }
}

void CMainFrame::OnExport() {
    QFileDialog dialog(this, "Export", {});
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilters({kPcapngFilter, kCsvFilter});
    dialog.setDefaultSuffix("pcapng");
    // The default suffix has to follow the chosen filter, or a name typed without an ending would
    // get "pcapng" even for CSV.
    connect(&dialog, &QFileDialog::filterSelected, &dialog, [&dialog](const QString& filter) {
        dialog.setDefaultSuffix(filter == kCsvFilter ? "csv" : "pcapng");
    });
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return;
    }
    const QString path = dialog.selectedFiles().front();
    // CSV is chosen by the filter or by the name: "log.csv" typed while the pcapng filter is
    // selected is still written as CSV.
    ExportTo(path, dialog.selectedNameFilter() == kCsvFilter || path.endsWith(".csv")
                       ? ExportFormat::kCsv
                       : ExportFormat::kPcapng);
}

// Writes the capture to another file and gives false, after telling the user why, when that fails.
// CSV holds the rows of the display shown, so a filter counts there; pcapng is made from a
// snapshot of the whole capture.
bool CMainFrame::ExportTo(const QString& path, ExportFormat format) {
    // The capture's own file (and the recording of one not saved yet) is never written over.
    for (const std::filesystem::path& own :
         {std::filesystem::path(app_.DocumentPath().toStdString()), app_.RecordingFile()}) {
        // An untitled capture has an empty path, and there may be no recording; empty paths are
        // skipped, as there is no file to protect.
        if (!own.empty() && fileSaving::WritesOver(path.toStdString(), own)) {
            app_.Tell(QString("%1\nThe export must go to another file than the capture's own, %2.")
                          .arg(path, QString::fromStdString(own.string())));
            return false;
        }
    }
    // Override cursors are stacked, so this one needs exactly one restore on each way out. Both
    // handlers below restore it before they speak, so the user does not answer a message under a
    // wait cursor.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QString recipe;  // what Wireshark needs of an export of frames
    try {
        if (format == ExportFormat::kCsv) {
            // The rows shown, as the display shows them.
            WriteWholeFile(path.toStdString(), [this](ByteSink& sink) {
                if (showsFrames_) {
                    csvRows::Write(frames_->Rows(), sink);
                } else {
                    csvRows::Write(list_->Rows(), sink);
                }
            });
        } else {
            // The whole capture; in the frames view one packet per frame of its protocol.
            const RecordSnapshot snapshot = app_.Document().Snapshot();
            // The capture's channels as the frames view reads them (one rule for every view and
            // export); a device is named only while its port captures into this document.
            PcapngExport::Setup setup;
            const ApplicationCore& core = app_.Core();
            const auto plan = frames_->Rows().ChannelsOf(*snapshot.store);
            for (std::size_t channel = 0; channel < 2; ++channel) {
                PcapngExport::Channel& into = setup.channels[channel];
                into.port = plan[channel].number;
                into.line = plan[channel].line;
                // Looks for the open device by port number, as the capture's channels need not be
                // in the order of the application's. Port 0 means the channel is unused, and the
                // loop is then left at once without a device name.
                for (int open = 0; open < 2 && into.port != 0; ++open) {
                    const CKorvaneDevice& device = core.Device(open);
                    if (core.enabled[static_cast<std::size_t>(open)] &&
                        core.portNumber[open] == into.port && device.IsOpen()) {
                        into.device = device.DevicePath();
                    }
                }
            }
            setup.masterChannel = frames_->Rows().Options().masterChannel;
            setup.frequency = snapshot.counterFrequency;
            setup.startTime = snapshot.wallClock;
            // Frames and the comment are set in the frames display alone. Without them the export
            // works on the records, and recipe stays empty, so the closing message ends after the
            // folder.
            if (showsFrames_) {
                setup.frames = frames_->Rows().Options();
                // A file cannot choose Wireshark's decoder: it says which one to choose.
                setup.comment = WiresharkRecipe(*setup.frames);
                recipe = QString::fromStdString(setup.comment);
            }
            WriteWholeFile(path.toStdString(),
                           [&](ByteSink& sink) { ExportSnapshot(snapshot, setup, sink); });
        }
    } catch (const CaptureFileError& error) {
        QApplication::restoreOverrideCursor();
        app_.ReportFileError(path, error);
        return false;
    } catch (const std::bad_alloc&) {
        QApplication::restoreOverrideCursor();
        app_.Tell(QString("%1\nThere is not enough memory to export the capture.").arg(path));
        return false;
    }
    QApplication::restoreOverrideCursor();
    // The file's name first, whole: its folder is what gives way in a narrow status bar.
    const QFileInfo file(path);
    ShowMessage(QString("Exported to %1 in %2").arg(file.fileName(), file.absolutePath()) +
                (recipe.isEmpty() ? QString() : ". " + recipe));
    return true;
}

void CMainFrame::OnSend() {
    // The mail client is started directly, never through a shell; the copy it attaches stays
    // until a later start, since the mail may be sent after Korvane has ended.
    const QString path = app_.PrepareAttachment();
    if (path.isEmpty()) {
        return;
    }
    // xdg-email hands the mail to the desktop's mail program and ends; when there is none it
    // ends with an error, which is said, with where the copy is.
    auto* mail = new QProcess(this);
    // Reports a process that ran and ended with an error. The path is captured by value, since
    // this method has returned long before the process ends.
    connect(mail, &QProcess::finished, this, [this, mail, path](int status, QProcess::ExitStatus) {
        if (status != 0) {
            app_.Tell(QString("No mail program could take the capture (xdg-email ended with "
                              "status %1).\nThe copy to attach is %2")
                          .arg(status)
                          .arg(path));
        }
        mail->deleteLater();
    });
    // A program that cannot be started emits this signal and no finished, so the failure has to be
    // told here. The test on state and exit code leaves a process that did run and returned a
    // status to the handler above.
    connect(mail, &QProcess::errorOccurred, this, [this, mail, path](QProcess::ProcessError) {
        if (mail->state() == QProcess::NotRunning && mail->exitCode() == 0) {
            app_.Tell(QString("The mail program could not be started.\nThe copy to attach is %1")
                          .arg(path));
        }
    });
    // The path is passed as an argument of its own, so spaces in a folder's name need no quoting.
    mail->start("xdg-email", {"--attach", path});
}

// Restores the column widths, the timeline's height and the window's place, each with a fallback
// for a missing or damaged entry. The window is fitted into the screen at the end, as the stored
// place may belong to a monitor that is no longer connected.
void CMainFrame::RestoreGeometry() {
    // Column widths the user dragged, in the units of the column table.
    const QStringList columns =
        QString::fromStdString(app_.UserProfile().ReadString("Window", "Columns", ""))
            .split(',', Qt::SkipEmptyParts);
    std::vector<int> widths;
    for (const QString& column : columns) {
        bool ok = false;
        const int width = column.trimmed().toInt(&ok);
        // A bad entry becomes 0 instead of being dropped, so that the widths after it stay with
        // their own columns: "120,abc,80" gives 120, 0 and 80.
        widths.push_back(ok && width > 0 && width <= 10'000 ? width : 0);  // 0: the table's
    }
    list_->SetColumnWidths(widths);
    // The timeline's height the user dragged.
    splitter_->setSizes({1000, TimelineHeight()});
    // The geometry is stored as base64 because the profile keeps text. An empty entry and one that
    // Qt rejects both lead to the size for a first start.
    const std::string saved = app_.UserProfile().ReadString("Window", "Geometry", "");
    if (saved.empty() ||
        !restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(saved)))) {
        // The first start: 1100 by 650 where the screen has room.
        resize(1100, 650);
    }
    FitIntoScreen();
}

// Shrinks and moves the window so that it lies within the free area of its screen. It runs once
// from the constructor with an estimated frame, and again at the first showing.
void CMainFrame::FitIntoScreen() {
    // The screen the window is on, else the one its middle is over, else the first.
    const QScreen* shown = QGuiApplication::screenAt(geometry().center());
    if (shown == nullptr) {
        shown = screen() != nullptr ? screen() : QGuiApplication::primaryScreen();
    }
    if (shown == nullptr) {
        return;
    }
    const QRect room = shown->availableGeometry();
    // The window manager's frame is known once the window is shown; until then a title bar and
    // a border are kept spare.
    QMargins frame(geometry().left() - frameGeometry().left(),
                   geometry().top() - frameGeometry().top(),
                   frameGeometry().right() - geometry().right(),
                   frameGeometry().bottom() - geometry().bottom());
    if (!isVisible() || frame.isNull()) {
        const int border = style()->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth);
        frame = QMargins(border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + border, border,
                         border);
    }
    const QSize least = minimumSizeHint().expandedTo(minimumSize());
    // The frame is taken off the room first: on a screen 1280 wide with borders of 4 on both sides
    // a window of 1400 becomes 1272. The window's least width wins over this, since the layout
    // cannot go below it.
    const int width = std::max(std::min(this->width(), room.width() - frame.left() - frame.right()),
                               least.width());
    const int height = std::max(
        std::min(this->height(), room.height() - frame.top() - frame.bottom()), least.height());
    resize(width, height);
    // The frame's top left corner: inside the room, and the whole window with it where it fits.
    const int outerWidth = width + frame.left() + frame.right();
    const int outerHeight = height + frame.top() + frame.bottom();
    // QRect::right is the last pixel inside, 1279 for a width of 1280, hence the + 1. A window
    // 1000 wide at x = 500 moves to 280, so that its right edge fits. One wider than the room
    // would give a negative position; max then holds its left edge at the room's, and the same
    // rule keeps the title bar within reach vertically.
    const int x = std::max(room.left(), std::min(pos().x(), room.right() + 1 - outerWidth));
    const int y = std::max(room.top(), std::min(pos().y(), room.bottom() + 1 - outerHeight));
    move(x, y);
}

// Fits the window at its first showing and not at later ones, so a window the user has placed
// partly off the screen is not moved when it is shown again.
void CMainFrame::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (!fittedShown_) {
        // Now with the frame the window manager gave it.
        fittedShown_ = true;
        FitIntoScreen();
    }
}

// Writes what RestoreGeometry reads, under the same profile keys. Called while the window is still
// open, because the timeline's visibility and height are asked.
void CMainFrame::SaveGeometry() {
    app_.UserProfile().WriteString("Window", "Geometry", saveGeometry().toBase64().toStdString());
    QStringList columns;
    for (const int width : list_->ColumnWidths()) {
        columns << QString::number(width);
    }
    app_.UserProfile().WriteString("Window", "Columns", columns.join(',').toStdString());
    // A hidden timeline has no height worth storing; the one ShowTimeline wrote when it was hidden
    // stays in the profile.
    if (timeline_->View().isVisible()) {
        app_.UserProfile().WriteInt("Window", "TimelineHeight", splitter_->sizes().value(1));
    }
}

// An ignored event keeps the window open, which happens while a file is being read and when the
// user cancels the question about unsaved records. EndSession removes the recording, so it must
// not come before ConfirmDiscard has said that the capture may go.
void CMainFrame::closeEvent(QCloseEvent* event) {
    if (app_.IsLoading()) {
        // The reading stops first; the window closes at the next request.
        app_.CancelLoad();
        event->ignore();
        return;
    }
    if (!app_.ConfirmDiscard()) {
        event->ignore();
        return;
    }
    SaveGeometry();
    // Both channels stop before the document and its view go; the capture is saved or dropped,
    // so its recording goes too.
    app_.EndSession();
    QMainWindow::closeEvent(event);
}

// Accepts anything that carries URLs; whether one of them is a local file is looked at when it is
// dropped.
void CMainFrame::dragEnterEvent(QDragEnterEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

// Opens the first local file among the dropped items and leaves the rest, since one window shows
// one capture. Web addresses are passed over, and a drop during a reading is refused by OpenFile.
void CMainFrame::dropEvent(QDropEvent* event) {
    for (const QUrl& url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            OpenFile(url.toLocalFile());
            break;
        }
    }
}

}  // namespace korvane
