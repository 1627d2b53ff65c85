#include "CaptureListView.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QHeaderView>
#include <algorithm>
#include <cmath>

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
    for (const DisplayColumn& column : kDisplayColumns) {
        widths_.push_back(column.width);
    }
    ShowColumnWidths();
    connect(horizontalHeader(), &QHeaderView::sectionResized, this,
            [this](int column, int, int newSize) { OnSectionResized(column, newSize); });
}

double CaptureListView::FontScale() const {
    const QString digits = QStringLiteral("0123456789");
    const int reference = QFontMetrics(QApplication::font()).horizontalAdvance(digits);
    const int list = fontMetrics().horizontalAdvance(digits);
    return reference > 0 && list > 0 ? static_cast<double>(list) / reference : 1.0;
}

void CaptureListView::ShowColumnWidths() {
    const double scale = FontScale();
    showingWidths_ = true;
    for (std::size_t column = 0; column < widths_.size(); ++column) {
        setColumnWidth(static_cast<int>(column),
                       std::max(1, static_cast<int>(std::lround(widths_[column] * scale))));
    }
    showingWidths_ = false;
}

void CaptureListView::OnSectionResized(int column, int newSize) {
    if (showingWidths_ || column < 0 || static_cast<std::size_t>(column) >= widths_.size()) {
        return;
    }
    widths_[static_cast<std::size_t>(column)] = newSize / FontScale();
}

std::vector<int> CaptureListView::ColumnWidths() const {
    std::vector<int> widths;
    for (const double width : widths_) {
        widths.push_back(static_cast<int>(std::lround(width)));
    }
    return widths;
}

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

void CaptureListView::Copy() {
    const std::vector<std::size_t> rows = SelectedRows();
    if (rows.empty()) {
        return;
    }
    QGuiApplication::clipboard()->setText(
        QString::fromStdString(CopyText(*rows_, rows, rowCells::TextEncoding::kUtf8)));
}

}  // namespace korvane
