#include "FramesTableModel.h"

#include <QBrush>
#include <QColor>
#include <climits>

#include "FrameCells.h"
#include "FrameRows.h"

namespace korvane {

FramesTableModel::FramesTableModel(const FrameRows& rows, QObject* parent)
    : QAbstractTableModel(parent), rows_(rows), version_(rows.RowsVersion()) {}

int FramesTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : announced_;
}

int FramesTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : FrameRows::kColumnCount;
}

QVariant FramesTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= announced_ ||
        static_cast<std::size_t>(index.row()) >= rows_.RowCount()) {
        return {};
    }
    const auto row = static_cast<std::size_t>(index.row());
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

void FramesTableModel::Sync() {
    const int count = static_cast<int>(std::min<std::size_t>(rows_.RowCount(), INT_MAX));
    if (rows_.RowsVersion() != version_ || count < announced_) {
        beginResetModel();
        version_ = rows_.RowsVersion();
        announced_ = count;
        endResetModel();
    } else if (count > announced_) {
        beginInsertRows({}, announced_, count - 1);
        announced_ = count;
        endInsertRows();
    }
    // Rows shown earlier whose request was answered or given up since: their cells are painted
    // again (only the visible ones are asked for).
    if (rows_.AmendmentCount() != amendments_ && announced_ > 0) {
        amendments_ = rows_.AmendmentCount();
        emit dataChanged(index(0, 0), index(announced_ - 1, columnCount({}) - 1));
    }
}

}  // namespace korvane
