/*
 * Shows statistics of the frames view's rows as a text table and four plots, and exports the plot
 * on show. Refresh builds one PlotFrames from the rows, which the table and the plots share, and
 * DrawShown draws a plot from it only once its tab is opened. While the window is visible a timer
 * runs FollowCapture, which refreshes when the row counters have moved. Plots keep pointers into
 * the shared data, so they must release it before it is replaced.
 */
#include "StatisticsWindow.h"

#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

#include "ByteSink.h"
#include "CKorvaneApp.h"
#include "CaptureFileError.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "LineLoadTab.h"
#include "OverTimeTab.h"
#include "PlotFrames.h"
#include "RecordStore.h"
#include "RegistersTab.h"
#include "ResponseTimesTab.h"
#include "WholeFile.h"

namespace korvane {

StatisticsWindow::StatisticsWindow(CKorvaneApp& app, FramesListView& frames, QWidget* parent)
    : QWidget(parent, Qt::Window),
      app_(app),
      frames_(frames),
      tabs_(new QTabWidget(this)),
      table_(new QPlainTextEdit(this)),
      responseTimes_(new ResponseTimesTab(frames.Rows(), this)),
      overTime_(new OverTimeTab(frames.Rows(), this)),
      load_(new LineLoadTab(frames.Rows(), this)),
      registers_(new RegistersTab(frames.Rows(), this)) {
    table_->setReadOnly(true);
    table_->setLineWrapMode(QPlainTextEdit::NoWrap);
    table_->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    tabs_->addTab(table_, "Table");
    tabs_->addTab(responseTimes_, "Response times");
    tabs_->addTab(overTime_, "Over time");
    tabs_->addTab(load_, "Line load");
    tabs_->addTab(registers_, "Registers");
    auto* buttons = new QHBoxLayout;
    auto* refresh = new QPushButton("&Refresh", this);
    buttons->addWidget(refresh);
    buttons->addStretch(1);
    const struct {
        const char* text;
        PlotExport how;
    } exports[] = {{"Export &PNG...", PlotExport::Png},
                   {"Export &SVG...", PlotExport::Svg},
                   {"Export &CSV...", PlotExport::Csv}};
    for (std::size_t i = 0; i < 3; ++i) {
        exports_[i] = new QPushButton(exports[i].text, this);
        buttons->addWidget(exports_[i]);
        // The kind is captured by value, as the array it comes from ends with the constructor.
        connect(exports_[i], &QPushButton::clicked, this,
                [this, how = exports[i].how] { AskExport(how); });
    }
    auto* column = new QVBoxLayout(this);
    column->addWidget(tabs_, 1);
    column->addLayout(buttons);
    connect(refresh, &QPushButton::clicked, this, &StatisticsWindow::Refresh);
    // Connected only after the tabs and export buttons exist: adding the first tab changes the
    // current index, and DrawShown would then touch buttons not yet made.
    connect(tabs_, &QTabWidget::currentChanged, this, &StatisticsWindow::DrawShown);
    for (PlotTab* tab : Plots()) {
        connect(&tab->View(), &PlotView::RowChosen, this, &StatisticsWindow::RowChosen);
        connect(&tab->View(), &PlotView::ExportAsked, this, &StatisticsWindow::AskExport);
    }
    timer_.setInterval(kRefreshPeriodMs);
    connect(&timer_, &QTimer::timeout, this, &StatisticsWindow::FollowCapture);
    setWindowTitle("Statistics");
    const QRect screen = this->screen() != nullptr ? this->screen()->availableGeometry() : QRect();
    // An available area of 1000 x 800 gives a window of 900 x 640; one of 1920 x 1080 gives the
    // full 1100 x 700.
    resize(screen.isValid() ? std::min(1100, screen.width() * 9 / 10) : 1100,
           screen.isValid() ? std::min(700, screen.height() * 8 / 10) : 700);
    // No data is there yet, so this only disables the export buttons, the table being the first
    // tab.
    DrawShown();
}

// Defined here, where PlotFrames is a complete type, as deleting the held data requires.
StatisticsWindow::~StatisticsWindow() = default;

// Rebuilds the statistics whether or not anything changed; the Refresh button and FollowCapture
// both end here.
void StatisticsWindow::Refresh() {
    const QElapsedTimer took = [] {
        QElapsedTimer clock;
        clock.start();
        return clock;
    }();
    // The view takes in new records first, so that the rows counted below are current.
    frames_.Refresh();
    const FrameRows& rows = frames_.Rows();
    // The channels' line settings as the frames view reads the capture.
    std::array<LineSettings, 2> lines{};
    // Without a store both channels keep default line settings.
    if (const RecordSnapshot snapshot = app_.Document().Snapshot(); snapshot.store) {
        const auto plan = rows.ChannelsOf(*snapshot.store);
        lines = {plan[0].line, plan[1].line};
    }
    try {
        // The plots point into the data they draw: they let go of it before it goes.
        auto data = std::make_unique<PlotFrames>(rows, lines);
        // Reached only once the new data is complete: if building it runs out of memory, the plots
        // go on showing the old data, which they still hold.
        for (PlotTab* tab : Plots()) {
            tab->Release();
        }
        // Marks every tab as out of date; each is drawn again when next shown.
        drawn_.fill(false);
        // The old data moves into the local pointer and is freed at the end of this block, after
        // the plots have let go of it.
        std::swap(data_, data);
        // The state these statistics stand for, in the order FollowCapture compares it.
        seen_ = {rows.TotalRowCount(), rows.RowsVersion(), rows.AmendmentCount()};
        setWindowTitle(QString("Statistics of %1 frames").arg(rows.RowCount()));
        table_->setPlainText(QString::fromStdString(data_->report));
        DrawShown();
    } catch (const std::bad_alloc&) {
        app_.Tell("There is not enough memory for the statistics of the capture.");
    }
    // A large capture is read again less often while it grows, so that the window spends at
    // most a tenth of its time on it.
    timer_.setInterval(static_cast<int>(
        std::clamp<qint64>(took.elapsed() * 10, kRefreshPeriodMs, 30 * kRefreshPeriodMs)));
}

std::array<PlotTab*, 4> StatisticsWindow::Plots() const {
    return {responseTimes_, overTime_, load_, registers_};
}

// Null while the table is shown, since it is not a PlotTab; callers use that to tell the table
// from a plot.
PlotTab* StatisticsWindow::ShownPlot() const {
    return qobject_cast<PlotTab*>(tabs_->currentWidget());
}

void StatisticsWindow::DrawShown() {
    PlotTab* tab = ShownPlot();
    for (QPushButton* button : exports_) {
        button->setEnabled(tab != nullptr);
    }
    // With no current tab the index is -1, which becomes a huge unsigned number and fails the
    // range check below.
    const auto index = static_cast<std::size_t>(tabs_->currentIndex());
    if (tab == nullptr || data_ == nullptr || index >= drawn_.size() || drawn_[index]) {
        return;
    }
    tab->Draw(*data_);
    // Set after Draw, so a tab whose drawing threw is tried again.
    drawn_[index] = true;
}

// Compares counters rather than data, so a tick on an idle capture builds no statistics.
// Amendments are compared too, because they can come without a new row.
void StatisticsWindow::FollowCapture() {
    const FrameRows& rows = frames_.Rows();
    frames_.Refresh();
    const std::array<std::uint64_t, 3> now = {rows.TotalRowCount(), rows.RowsVersion(),
                                              rows.AmendmentCount()};
    if (now != seen_) {
        Refresh();
    }
}

// Reached from the buttons and from a plot's own ExportAsked signal. Both tables are indexed by
// the kind's value, so their order must follow PlotExport's.
void StatisticsWindow::AskExport(PlotExport how) {
    static const char* const kFilters[] = {"PNG pictures (*.png)", "SVG pictures (*.svg)",
                                           "CSV files (*.csv)"};
    static const char* const kSuffixes[] = {".png", ".svg", ".csv"};
    const auto kind = static_cast<std::size_t>(how);
    QString path = QFileDialog::getSaveFileName(this, "Export", QString(), kFilters[kind]);
    if (path.isEmpty()) {
        return;
    }
    // "load" becomes "load.png" for a PNG export, while "load.v2" already has a suffix and stays
    // as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += kSuffixes[kind];
    }
    Export(how, path);
}

// Exports the plot on show to `path` and returns whether it was written. Each failure handled here
// is told to the user before returning false, so a caller need not report it again.
bool StatisticsWindow::Export(PlotExport how, const QString& path) {
    PlotTab* tab = ShownPlot();
    if (tab == nullptr) {
        app_.Tell(QString("%1\nThe table is not a plot: choose a plot's tab to export.").arg(path));
        return false;
    }
    try {
        // The whole export is made in memory first, so an empty plot or a lack of memory while
        // making it is found before the file is touched.
        QByteArray bytes;
        if (how == PlotExport::Png) {
            bytes = tab->View().Png();
        } else if (how == PlotExport::Svg) {
            bytes = tab->View().Svg();
        } else {
            // The numbers come from the tab itself, whereas both picture formats come from its
            // view.
            const std::string csv = tab->Csv();
            bytes = QByteArray(csv.data(), static_cast<qsizetype>(csv.size()));
        }
        if (bytes.isEmpty()) {
            app_.Tell(QString("%1\nThe plot has nothing to export.").arg(path));
            return false;
        }
        WriteWholeFile(path.toStdString(), [&](ByteSink& sink) {
            sink.Write(reinterpret_cast<const std::uint8_t*>(bytes.constData()),
                       static_cast<std::size_t>(bytes.size()));
        });
    } catch (const CaptureFileError& error) {
        app_.ReportFileError(path, error);
        return false;
    } catch (const std::bad_alloc&) {
        app_.Tell(QString("%1\nThere is not enough memory to export the plot.").arg(path));
        return false;
    }
    return true;
}

void StatisticsWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes it, as it closed the dialog it replaces.
    if (event->matches(QKeySequence::Cancel)) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void StatisticsWindow::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Starts a full interval, so what was captured while the window was hidden is picked up at the
    // first tick, not at once.
    timer_.start();
}

void StatisticsWindow::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A hidden window spends no time on following the capture.
    timer_.stop();
}

}  // namespace korvane
