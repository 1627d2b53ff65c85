/*
 * Presents a window of the list's rows to Qt as a table, model row 0 being list row offset_. The
 * row count rests on announced_, not on the rows object, which may be ahead of it or behind it
 * during a batch. CaptureListControl announces either a reset or, in this order, removals, changes
 * and additions, and each reaches the views only as far as it touches the window.
 */
#include "CaptureTableModel.h"

#include <QBrush>
#include <QColor>
#include <algorithm>

#include "CKorvaneView.h"
#include "DisplayColumns.h"
#include "LocaleText.h"
#include "RowCells.h"

namespace korvane {

CaptureTableModel::CaptureTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int CaptureTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ShownOf(announced_);
}

int CaptureTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kDisplayColumns.size());
}

QVariant CaptureTableModel::data(const QModelIndex& index, int role) const {
    if (rows_ == nullptr || !index.isValid() || index.row() >= ShownOf(announced_)) {
        return {};
    }
    const std::size_t row = offset_ + static_cast<std::size_t>(index.row());
    if (row >= rows_->RowCount()) {
        return {};  // rows cleared within a batch that is not announced yet
    }
    switch (role) {
        case Qt::DisplayRole: {
            const std::string text = rows_->CellText(row, index.column());
            // Only this column's text is converted from the locale's encoding; fromStdString reads
            // the others as UTF-8 directly.
            return QString::fromStdString(index.column() == rowCells::kText ? LocaleToUtf8(text)
                                                                            : text);
        }
        case Qt::ForegroundRole: {
            const Rgb colour = rows_->GetRowTextColour(row);
            return QBrush(QColor(colour.red, colour.green, colour.blue));
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        default:
            return {};
    }
}

QVariant CaptureTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 ||
        section >= static_cast<int>(kDisplayColumns.size())) {
        return {};
    }
    if (role == Qt::DisplayRole) {
        return QString::fromLatin1(kDisplayColumns[static_cast<std::size_t>(section)].title);
    }
    if (role == Qt::TextAlignmentRole) {
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    }
    return {};
}

// A reset makes attached views drop their selection and current index, so the caller has to
// restore them. The offset is taken unchecked.
void CaptureTableModel::MoveWindow(std::size_t offset) {
    beginResetModel();
    offset_ = offset;
    endResetModel();
}

void CaptureTableModel::SetWindowRows(std::size_t rows) {
    beginResetModel();
    windowRows_ = std::max<std::size_t>(1, rows);
    offset_ = 0;
    endResetModel();
}

void CaptureTableModel::AnnounceReset(std::size_t count) {
    beginResetModel();
    announced_ = count;
    offset_ = 0;
    endResetModel();
}

void CaptureTableModel::AnnounceAppended(std::size_t count) {
    if (count <= announced_) {
        return;
    }
    const int shown = ShownOf(announced_);
    const int after = ShownOf(count);
    if (after == shown) {
        announced_ = count;  // past the window: the view moves it when it wants them
        return;
    }
    // Qt wants an inclusive range, and the old count must hold until this call: going from 900
    // shown rows to 1000 inserts rows 900 to 999.
    beginInsertRows({}, shown, after - 1);
    announced_ = count;
    endInsertRows();
}

void CaptureTableModel::AnnounceRemovedFrom(std::size_t count) {
    if (count >= announced_) {
        return;
    }
    if (count <= offset_ && offset_ != 0) {
        // Every row of the window went: the window ends where the list does now.
        beginResetModel();
        announced_ = count;
        // With a window of 1000 rows, a list cut to 4200 puts the offset at 3200; one cut to 600
        // puts it at 0.
        offset_ = count > windowRows_ ? count - windowRows_ : 0;
        endResetModel();
        return;
    }
    const int shown = ShownOf(announced_);
    const int after = ShownOf(count);
    // The removed rows all lay past the window, so the views have nothing to drop.
    if (after == shown) {
        announced_ = count;
        return;
    }
    beginRemoveRows({}, after, shown - 1);
    announced_ = count;
    endRemoveRows();
}

void CaptureTableModel::AnnounceChanged(std::size_t first, std::size_t last) {
    const int shown = ShownOf(announced_);
    // Ranges wholly outside the window are dropped here, which also keeps the unsigned subtraction
    // of offset_ from `last` below from wrapping.
    if (first > last || last >= announced_ || shown == 0 || last < offset_ ||
        first >= offset_ + static_cast<std::size_t>(shown)) {
        return;
    }
    // Cuts the range to the window: list rows 900 to 1200, with an offset of 1000 and 500 rows
    // shown, become model rows 0 to 200.
    const int top = static_cast<int>(std::max(first, offset_) - offset_);
    const int bottom =
        static_cast<int>(std::min(last - offset_, static_cast<std::size_t>(shown - 1)));
    emit dataChanged(index(top, 0), index(bottom, columnCount() - 1));
}

}  // namespace korvane
