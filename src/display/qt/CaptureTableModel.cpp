/*
 * Answers the view's questions about rows, columns and cells from the row model, and passes on
 * changes of the row count. announced_ is the count Qt has been told, and the four Announce
 * methods keep the two in step: each change of the count is framed by Qt's begin and end calls.
 * The row model may already hold a different number, which is why data checks both counts.
 */
#include "CaptureTableModel.h"

#include <QBrush>
#include <QColor>

#include "CKorvaneView.h"
#include "DisplayColumns.h"
#include "LocaleText.h"
#include "RowCells.h"

namespace korvane {

CaptureTableModel::CaptureTableModel(QObject* parent) : QAbstractTableModel(parent) {}

int CaptureTableModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is a cell, and cells have no children in a flat table.
    return parent.isValid() ? 0 : announced_;
}

int CaptureTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(kDisplayColumns.size());
}

QVariant CaptureTableModel::data(const QModelIndex& index, int role) const {
    if (rows_ == nullptr || !index.isValid() || index.row() >= announced_) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
    if (row >= rows_->RowCount()) {
        return {};  // rows cleared within a batch that is not announced yet
    }
    switch (role) {
        case Qt::DisplayRole: {
            // The Text cell is in the locale's encoding and must become UTF-8 first; the other
            // cells are converted as they are.
            const std::string text = rows_->CellText(row, index.column());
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

void CaptureTableModel::AnnounceReset(int count) {
    // A reset makes the view drop its selection, so growth and shrinkage have announcements of
    // their own.
    beginResetModel();
    announced_ = count;
    endResetModel();
}

void CaptureTableModel::AnnounceAppended(int count) {
    if (count <= announced_) {
        return;
    }
    // Qt takes the first and last row, both included, and wants the count changed between begin
    // and end. Growing from 10 to 13 announces rows 10 to 12.
    beginInsertRows({}, announced_, count - 1);
    announced_ = count;
    endInsertRows();
}

void CaptureTableModel::AnnounceRemovedFrom(int count) {
    if (count >= announced_) {
        return;
    }
    // Shrinking from 13 to 10 removes rows 10 to 12, the last ones.
    beginRemoveRows({}, count, announced_ - 1);
    announced_ = count;
    endRemoveRows();
}

void CaptureTableModel::AnnounceChanged(int first, int last) {
    // An empty range is normal: with no old row changed, the list control passes for example 10
    // and 9, and for an empty list 0 and -1.
    if (first <= last && last < announced_) {
        emit dataChanged(index(first, 0), index(last, columnCount() - 1));
    }
}

}  // namespace korvane
