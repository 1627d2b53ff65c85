/*
 * Shows the capture's frames and keeps them current while the view is visible. A single-shot timer
 * runs Refresh, which has FrameRows read the capture, lets the table model announce the change and
 * then scrolls if the view was following. Drawing and copying ask FrameRows directly, in row
 * numbers of the whole list, whereas Qt's row numbers count from the start of the model's window.
 */
#include "FramesListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScrollBar>
#include <algorithm>

#include "FrameRows.h"
#include "FramesTableModel.h"
#include "ScrollBarOverview.h"

namespace korvane {

namespace {

// Each column is as wide as the longest cell it commonly holds, in the list's font: a Time of
// more than an hour, a Silence of minutes, the status of a bad request nobody answered. Summary
// takes what is left, so that every column shows at 1024 pixels wide.
constexpr const char* kWidest[FrameRows::kColumnCount] = {"Port",
                                                          "-1234.123456789",
                                                          "12345.678",
                                                          "Length",
                                                          "01 03 00 00 00 02 C4 0B",
                                                          "",
                                                          "CRC bad (expected 95 CB), no response",
                                                          "1000.000"};
// Must be the index of the empty entry in kWidest: this column gets no measured width and is
// stretched instead.
constexpr int kSummary = 5;

}  // namespace

FramesListView::FramesListView(CKorvaneDoc& doc, QWidget* parent)
    : CListViewEx(parent), rows_(std::make_unique<FrameRows>(doc)) {
    // The model works on rows_ by reference, so the rows have to exist before it.
    model_ = new FramesTableModel(*rows_, this);
    setModel(model_);
    SetRowWindow(*model_);
    overview_ = new ScrollBarOverview(*ListScrollBar(),
                                      [this]() -> const RowOverview& { return rows_->Overview(); });
    SetShowSelectionAlways(true);
    const int padding = fontMetrics().horizontalAdvance("MM");
    for (int column = 0; column < FrameRows::kColumnCount; ++column) {
        if (column != kSummary) {
            setColumnWidth(column, fontMetrics().horizontalAdvance(kWidest[column]) + padding);
        }
    }
    horizontalHeader()->setSectionResizeMode(kSummary, QHeaderView::Stretch);
    // Started again only after Refresh has returned, so slow refreshes can't pile up. While
    // records wait, the next one comes as soon as the event loop is free, otherwise after
    // kRefreshPeriodMs.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const bool behind = Refresh();
        timer_.start(behind ? 0 : kRefreshPeriodMs);
    });
}

FramesListView::~FramesListView() = default;

bool FramesListView::Refresh() {
    // Asked before the update, since new rows could put the end of the list out of sight and make
    // a following view look as if it had been scrolled away.
    const bool follows = FollowsNewRows();
    const std::size_t before = rows_->RowCount();
    const bool behind = rows_->Update(live_());
    overview_->update();  // a frame's status may change after it was shown
    model_->Sync();
    // The first rows to enter an empty list don't scroll it, so a capture just opened is shown
    // from its start.
    if (follows && rows_->RowCount() > before && before > 0) {
        ScrollToListEnd();
    }
    ShowWholeList();
    return behind;
}

void FramesListView::showEvent(QShowEvent* event) {
    CListViewEx::showEvent(event);
    // Catches up at once with what the capture gained while the view was hidden.
    timer_.start(0);
}

void FramesListView::hideEvent(QHideEvent* event) {
    CListViewEx::hideEvent(event);
    // A hidden view reads nothing; showEvent starts the cycle again.
    timer_.stop();
}

// With the window at offset 1000, view row 5 is list row 1005. A negative row would wrap in the
// conversion, but the test on row comes before the sum is used; the test against RowCount covers
// rows gone since the last paint.
bool FramesListView::IsBad(int row) const {
    const std::size_t listRow = RowOffset() + static_cast<std::size_t>(row);
    return row >= 0 && listRow < rows_->RowCount() && rows_->IsBad(listRow);
}

QColor FramesListView::GetRowTextColour(int row) const {
    return IsBad(row) ? QColor(160, 0, 0) : CListViewEx::GetRowTextColour(row);
}

QColor FramesListView::GetRowBackColour(int row) const {
    return IsBad(row) ? QColor(255, 224, 224) : CListViewEx::GetRowBackColour(row);
}

void FramesListView::Copy() {
    std::string text;
    for (const std::size_t row : SelectedRows()) {
        if (row < rows_->RowCount()) {
            text += rows_->RowText(row) + "\r\n";
        }
    }
    // With nothing selected the clipboard keeps what it held.
    if (!text.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    }
}

}  // namespace korvane
