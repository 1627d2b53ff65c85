/*
 * Keeps a table of frames in step with a growing capture while it is on screen. A timer calls
 * Refresh, which has the frame rows read new records and then lets the model announce the
 * difference to the view. Showing the view starts the timer and hiding it stops it, so a hidden
 * view reads nothing.
 */
#include "FramesListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <algorithm>

#include "FrameRows.h"
#include "FramesTableModel.h"

namespace korvane {

namespace {

constexpr int kWidths[FrameRows::kColumnCount] = {45, 100, 75, 55, 220, 330, 180, 75};

}  // namespace

FramesListView::FramesListView(CKorvaneDoc& doc, QWidget* parent)
    : CListViewEx(parent), rows_(std::make_unique<FrameRows>(doc)) {
    model_ = new FramesTableModel(*rows_, this);
    setModel(model_);
    SetShowSelectionAlways(true);
    for (int column = 0; column < FrameRows::kColumnCount; ++column) {
        setColumnWidth(column, kWidths[column]);
    }
    // Single-shot and started again after each refresh, so a slow refresh delays the next one and
    // calls can't pile up.
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, [this] {
        const bool behind = Refresh();
        timer_.start(behind ? 0 : kRefreshPeriodMs);
    });
}

FramesListView::~FramesListView() = default;

bool FramesListView::Refresh() {
    // Asked before the model announces rows, since added rows would push the old last row away
    // from the end.
    const bool follows = FollowsNewRows();
    const std::size_t before = rows_->RowCount();
    const bool behind = rows_->Update(live_());
    model_->Sync();
    // The first rows to arrive don't scroll, so a newly filled view starts at its top.
    if (follows && rows_->RowCount() > before && before > 0) {
        scrollToBottom();
    }
    return behind;
}

void FramesListView::showEvent(QShowEvent* event) {
    CListViewEx::showEvent(event);
    timer_.start(0);
}

void FramesListView::hideEvent(QHideEvent* event) {
    CListViewEx::hideEvent(event);
    timer_.stop();
}

bool FramesListView::IsBad(int row) const {
    return row >= 0 && static_cast<std::size_t>(row) < rows_->RowCount() &&
           rows_->IsBad(static_cast<std::size_t>(row));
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
        // A selected row may lie beyond rows that have since become fewer.
        if (row < rows_->RowCount()) {
            text += rows_->RowText(row) + "\r\n";
        }
    }
    // With nothing to copy, the clipboard keeps what it had.
    if (!text.empty()) {
        QGuiApplication::clipboard()->setText(QString::fromStdString(text));
    }
}

}  // namespace korvane
