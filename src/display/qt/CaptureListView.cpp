#include "CaptureListView.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QHeaderView>
#include <algorithm>

#include "CKorvaneView.h"
#include "CaptureListControl.h"
#include "CaptureTableModel.h"
#include "CopyText.h"
#include "DisplayColumns.h"

namespace korvane {

CaptureListView::CaptureListView(CKorvaneDoc& doc, QWidget* parent) : CListViewEx(parent) {
    model_ = new CaptureTableModel(this);
    setModel(model_);
    control_ = new CaptureListControl(*this, *model_, [this](int id) { rows_->OnTimer(id); });
    rows_ = std::make_unique<CKorvaneView>(doc, *control_);
    model_->SetRows(rows_.get());
    SetShowSelectionAlways(true);
    for (std::size_t column = 0; column < kDisplayColumns.size(); ++column) {
        setColumnWidth(static_cast<int>(column), kDisplayColumns[column].width);
    }
}

CaptureListView::~CaptureListView() {
    // The rows and pending copies go before the widget's own parts.
    rows_->ClearDisplay(true);
}

QColor CaptureListView::GetRowTextColour(int row) const {
    if (row < 0 || static_cast<std::size_t>(row) >= rows_->RowCount()) {
        return CListViewEx::GetRowTextColour(row);
    }
    const Rgb colour = rows_->GetRowTextColour(static_cast<std::size_t>(row));
    return {colour.red, colour.green, colour.blue};
}

}  // namespace korvane

namespace korvane {

std::vector<std::size_t> CaptureListView::SelectedRows() const {
    std::vector<std::size_t> rows;
    if (selectionModel() != nullptr) {
        for (const QModelIndex& index : selectionModel()->selectedRows()) {
            rows.push_back(static_cast<std::size_t>(index.row()));
        }
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CaptureListView::Copy() {
    const std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    QGuiApplication::clipboard()->setText(QString::fromStdString(CopyText(*rows_, rows)));
}

}  // namespace korvane
