/*
 * Shows the rows of a CKorvaneView in the list and copies the selected ones to the clipboard. Row
 * changes go through the list control to the table model, which asks the rows object for texts as
 * the view needs them. Column widths are kept free of the font: multiplied by the font scale when
 * shown, divided by it when dragged. A large copy advances on timer ticks, and finishing,
 * cancelling and destroying the list all end it through EndCopy.
 */
#include "CaptureListView.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>
#include <cmath>

#include "CKorvaneView.h"
#include "CaptureListControl.h"
#include "CaptureTableModel.h"
#include "CopyText.h"
#include "DisplayColumns.h"
#include "RowCells.h"
#include "ScrollBarOverview.h"
#include "SlicedCopy.h"

namespace korvane {

CaptureListView::CaptureListView(CKorvaneDoc& doc, QWidget* parent) : CListViewEx(parent) {
    model_ = new CaptureTableModel(this);
    setModel(model_);
    SetRowWindow(*model_);
    // The rows object takes a reference to the control, so the control is made first. Its callback
    // reads rows_ only when a timer fires and may be made while rows_ is still empty.
    control_ = new CaptureListControl(*this, *model_, [this](int id) { rows_->OnTimer(id); });
    rows_ = std::make_unique<CKorvaneView>(doc, *control_);
    copyStepper_ = new QTimer(this);
    copyStepper_->setInterval(0);
    connect(copyStepper_, &QTimer::timeout, this, &CaptureListView::CopyStep);
    model_->SetRows(rows_.get());
    overview_ = new ScrollBarOverview(*ListScrollBar(),
                                      [this]() -> const RowOverview& { return rows_->Overview(); });
    SetShowSelectionAlways(true);
    for (const DisplayColumn& column : kDisplayColumns) {
        widths_.push_back(column.width);
    }
    ShowColumnWidths();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { OnSectionResized(column, newSize); });
}

// Compares the ten digits in both fonts: 105 pixels here against 70 in the application font give
// 1.5. The result is always positive, so OnSectionResized can divide by it.
double CaptureListView::FontScale() const {
    const QString digits = QStringLiteral("0123456789");
    const int reference = QFontMetrics(QApplication::font()).horizontalAdvance(digits);
    const int list = fontMetrics().horizontalAdvance(digits);
    return reference > 0 && list > 0 ? static_cast<double>(list) / reference : 1.0;
}

int CaptureListView::FittingWidth(int column) const {
    // The cell keeps a margin of 12 pixels before it shortens a text.
    constexpr int kMargin = 12;
    int widest = 0;
    if (column == rowCells::kTime) {
        for (const char* text : kWidestTimeTexts) {
            widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
        }
    } else if (column == rowCells::kWarning) {
        for (const char* text : kWidestWarnings) {
            widest = std::max(widest, fontMetrics().horizontalAdvance(QString::fromLatin1(text)));
        }
    }
    return widest == 0 ? 0 : widest + kMargin;
}

void CaptureListView::ShowColumnWidths() {
    const double scale = FontScale();
    // setColumnWidth emits sectionResized during the call. Without this flag OnSectionResized
    // would take the rounded width for a dragged one: 55 at scale 1.25 is shown as 69 and would
    // come back as 55.2.
    showingWidths_ = true;
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        const int scaled = static_cast<int>(std::lround(widths_[column] * scale));
        setColumnWidth(static_cast<int>(column),
                       std::max({1, scaled, FittingWidth(static_cast<int>(column))}));
    }
    showingWidths_ = false;
}

void CaptureListView::OnSectionResized(int column, int newSize) {
    if (showingWidths_ || column < 0 || static_cast<std::size_t>(column) >= widths_.size()) {
        return;
    }
    // Kept unrounded: 100 pixels at scale 1.5 become 66.67, which is shown as 100 again.
    widths_[static_cast<std::size_t>(column)] = newSize / FontScale();
}

std::vector<int> CaptureListView::ColumnWidths() const {
    std::vector<int> widths;
    for (const double width : widths_) {
        widths.push_back(static_cast<int>(std::lround(width)));
    }
    return widths;
}

// Entries of zero or less keep the column's present width, and a list shorter or longer than the
// columns is accepted.
void CaptureListView::SetColumnWidths(const std::vector<int>& widths) {
    for (std::size_t column = 0; column < widths.size() && column < widths_.size(); ++column) {
        if (widths[column] > 0) {
            widths_[column] = widths[column];
        }
    }
    ShowColumnWidths();
}

void CaptureListView::changeEvent(QEvent* event) {
    CListViewEx::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        ShowColumnWidths();
    }
}

void CaptureListView::FollowWantedChanged(bool wanted) {
    rows_->SetFollowNewRows(wanted);
}

CaptureListView::~CaptureListView() {
    // The copy works on *rows_, and rows_ is destroyed before copy_ because it is declared later,
    // so the copy has to end here.
    EndCopy();
    // The rows and pending copies go before the widget's own parts.
    rows_->ClearDisplay(true);
}

QColor CaptureListView::GetRowTextColour(int row) const {
    // `row` counts from the top of the window: 3 at an offset of 5000 is list row 5003. During an
    // unannounced batch the rows object may hold fewer rows than the view knows; those get the
    // base colour.
    if (row < 0 || RowOffset() + static_cast<std::size_t>(row) >= rows_->RowCount()) {
        return CListViewEx::GetRowTextColour(row);
    }
    const Rgb colour = rows_->GetRowTextColour(RowOffset() + static_cast<std::size_t>(row));
    return {colour.red, colour.green, colour.blue};
}

QColor CaptureListView::GetRowBackColour(int row) const {
    if (row >= 0 && RowOffset() + static_cast<std::size_t>(row) < rows_->RowCount() &&
        rows_->IsRowMarked(RowOffset() + static_cast<std::size_t>(row))) {
        // fromRgb ignores the alpha byte, which is 0 in this constant, and gives an opaque colour.
        return QColor::fromRgb(kMarkedBackground);
    }
    return CListViewEx::GetRowBackColour(row);
}

void CaptureListView::ShowMarks() {
    viewport()->update();
    overview_->update();
}

}  // namespace korvane

namespace korvane {

namespace {
constexpr std::chrono::milliseconds kCopySlice{20};  // copying between the window's events
constexpr int kProgressSteps = 1000;
}  // namespace

void CaptureListView::Copy() {
    if (copy_) {
        return;  // one copy at a time
    }
    std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    if (rows.size() <= kCopyAtOnce) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(
            CopyText(*rows_, std::move(rows), rowCells::TextEncoding::kUtf8)));
        return;
    }
    copy_ = std::make_unique<SlicedCopy>(*rows_, std::move(rows), rowCells::TextEncoding::kUtf8);
    copyProgress_ = new QProgressDialog(
        QString("Copying %L1 rows to the clipboard...").arg(copy_->RowsToCopy()), "Cancel", 0,
        kProgressSteps, this);
    copyProgress_->setWindowTitle("Copy");
    copyProgress_->setWindowModality(Qt::WindowModal);
    copyProgress_->setMinimumDuration(0);
    // Reaching the maximum must not close or reset the dialog by itself; EndCopy takes it down.
    copyProgress_->setAutoClose(false);
    copyProgress_->setAutoReset(false);
    connect(copyProgress_, &QProgressDialog::canceled, this, &CaptureListView::EndCopy);
    copyProgress_->setValue(0);
    copyProgress_->show();
    copyStepper_->start();
}

void CaptureListView::CopyStep() {
    if (!copy_) {
        copyStepper_->stop();
        return;
    }
    if (!copy_->Step(kCopySlice)) {
        // 30,000 of 40,000 rows give 750. Setting the value of a modal dialog also processes
        // events, so a cancel can run EndCopy inside this call; copy_ and copyProgress_ must not
        // be used after it.
        copyProgress_->setValue(static_cast<int>(static_cast<double>(copy_->CopiedRows()) *
                                                 kProgressSteps / copy_->RowsToCopy()));
        return;
    }
    if (!copy_->Failed()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(copy_->TakeText()));
    }
    EndCopy();
}

void CaptureListView::EndCopy() {
    copyStepper_->stop();
    copy_.reset();
    if (copyProgress_ != nullptr) {
        // Disconnected first so that the dialog cannot call EndCopy again, and deleted later
        // because this may be running from its own canceled signal.
        copyProgress_->disconnect(this);
        copyProgress_->deleteLater();
        copyProgress_->hide();
        copyProgress_ = nullptr;
    }
}

}  // namespace korvane
