/*
 * Builds a dialog listing the marks it is given, one line each with time, row and text. The
 * constructor fills the list once; activating a line later passes the row stored in its item to
 * `go` and closes the dialog.
 */
#include "CMarksDlg.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace korvane {

CMarksDlg::CMarksDlg(const std::vector<Entry>& entries, std::size_t more, QWidget* parent)
    : QDialog(parent) {
    setWindowTitle("Marks");
    auto* column = new QVBoxLayout(this);
    auto* label = new QLabel(entries.empty() ? QString("The capture has no marks.")
                                             : QString("Double-click a mark to go to its row."));
    column->addWidget(label);
    list = new QTreeWidget;
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setHeaderLabels({"Time", "Row", "Text"});
    for (const Entry& entry : entries) {
        auto* item = new QTreeWidgetItem(
            list, {entry.time, entry.row ? QString::number(*entry.row + 1) : QString("(not shown)"),
                   entry.text});
        // The item keeps the zero-based row, while the text counts from one: row 4 reads "5". An
        // entry without a row stores an invalid QVariant, which the activation handler tests for.
        item->setData(1, Qt::UserRole,
                      entry.row ? QVariant::fromValue<qulonglong>(*entry.row) : QVariant());
    }
    list->header()->setStretchLastSection(true);
    // Sized after the loop, since the widths come from the items' contents.
    list->resizeColumnToContents(0);
    list->resizeColumnToContents(1);
    label->setBuddy(list);
    column->addWidget(list);
    if (more != 0) {
        column->addWidget(new QLabel(QString("%1 more marks are not listed.").arg(more)));
    }
    connect(list, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        const QVariant row = item->data(1, Qt::UserRole);
        // Without a row or a `go` callback, activation does nothing and the dialog stays open.
        if (row.isValid() && go) {
            go(static_cast<std::size_t>(row.toULongLong()));
            accept();
        }
    });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close has the reject role, so it arrives as rejected().
    connect(buttons, &QDialogButtonBox::rejected, this, &CMarksDlg::reject);
    column->addWidget(buttons);
    resize(fontMetrics().averageCharWidth() * 70, fontMetrics().height() * 20);
}

}  // namespace korvane
