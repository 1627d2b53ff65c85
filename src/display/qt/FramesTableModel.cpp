/*
 * Presents a window of the frame rows to Qt as a flat table. The view knows only the rows counted
 * in announced_, which may lag behind FrameRows until Sync compares the two and announces the
 * difference. Row numbers from Qt are relative to offset_, and whatever changes the window or the
 * announced count does so between Qt's begin and end calls.
 */
#include "FramesTableModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "FrameCells.h"
#include "FrameRows.h"

namespace korvane {

FramesTableModel::FramesTableModel(const FrameRows& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), version_(rows.RowsVersion()) {}

int FramesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ShownOf(announced_);
}

int FramesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FrameRows::kColumnCount;
}

QVariant FramesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= ShownOf(announced_)) {
        return {};
    }
    const std::size_t row = offset_ + static_cast<std::size_t>(index.row());
    // The rows may have become fewer since the last Sync, so a row already announced can be gone;
    // it then gives an empty cell.
    if (row >= rows_.RowCount()) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return QString::fromStdString(rows_.CellText(row, index.column()));
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant FramesTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= FrameRows::kColumnCount) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(frameCells::kHeadings[section]);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

void FramesTableModel::MoveWindow(std::size_t offset) {
    // A reset, because every view row now stands for another list row and indexes the view holds
    // are no longer right.
    beginResetModel();
    offset_ = offset;
    endResetModel();
}

void FramesTableModel::SetWindowRows(std::size_t rows) {
    beginResetModel();
    // At least one row, so that a size of 0 can't leave a window that shows nothing.
    windowRows_ = std::max<std::size_t>(1, rows);
    offset_ = 0;
    endResetModel();
}

// A new version or a smaller count means the earlier rows can't be relied on, so the view starts
// over from the first row. Otherwise rows were only added at the end: if the shown count goes from
// 80 to 100, view rows 80 to 99 are inserted, and selection and scroll position survive.
void FramesTableModel::Sync() {
    const std::size_t count = rows_.RowCount();
    if (rows_.RowsVersion() != version_ || count < announced_) {
        beginResetModel();
        version_ = rows_.RowsVersion();
        announced_ = count;
        offset_ = 0;
        endResetModel();
    } else if (count > announced_) {
        const int shown = ShownOf(announced_);
        const int after = ShownOf(count);
        if (after > shown) {
            beginInsertRows({}, shown, after - 1);
            // rowCount is computed from announced_, so it has to change between the begin and end
            // calls; changed earlier or later, the count would contradict the announcement.
            announced_ = count;
            endInsertRows();
        } else {
            announced_ = count;  // past the window: the view moves it when it wants them
        }
    }
    // Rows shown earlier whose request was answered or given up since: their cells are painted
    // again (only the visible ones are asked for).
    const int shown = ShownOf(announced_);
    // With no rows shown the amendment count is left untaken, so the difference is still noticed
    // once there are some.
    if (rows_.AmendmentCount() != amendments_ && shown > 0) {
        amendments_ = rows_.AmendmentCount();
        emit dataChanged(index(0, 0), index(shown - 1, columnCount({}) - 1));
    }
}

}  // namespace korvane
