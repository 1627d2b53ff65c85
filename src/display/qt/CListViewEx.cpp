/*
 * Sets a table view up as a list of whole rows and adds what the table does not do itself:
 * painting past the last column, repainting rows whole, and following new rows. Following rests on
 * two things, the wish in `followWanted_` and the scroll bar standing at its maximum, and
 * NoteScrolling signals when the two together change their answer. Painting asks IsRowHighlighted
 * and the row colour methods, so changes of selection, current row or focus must ask for a repaint
 * beyond the cells.
 */
#include "CListViewEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <algorithm>

#include "FullRowDelegate.h"

namespace korvane {

CListViewEx::CListViewEx(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    // Qt must not shorten the texts, as the list does that with margins of its own.
    setTextElideMode(Qt::ElideNone);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setItemDelegate(new FullRowDelegate(*this));  // owned by this view
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] {
        // Reaching the end turns following on again, even after it was turned off. Leaving the end
        // does not clear the wish; FollowsNewRows turns false by the position alone.
        if (verticalScrollBar()->value() == verticalScrollBar()->maximum()) {
            SetFollowWanted(true);
        }
        NoteScrolling();
    });
    // The range can change while the value stays put, which sends no valueChanged but may still
    // move the list to or from its end.
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CListViewEx::NoteScrolling);
}

// With the bar at 90 of 90 the list follows; at 80 it does not, though `followWanted_` stays true,
// and back at 90 it follows again.
bool CListViewEx::FollowsNewRows() const {
    const QScrollBar* bar = verticalScrollBar();
    return followWanted_ && bar->value() == bar->maximum();
}

void CListViewEx::SetFollowNewRows(bool follow) {
    SetFollowWanted(follow);
    if (follow) {
        doItemsLayout();  // the scroll bar's range must know every row
        scrollToBottom();
    }
    // Turning following off moves no scroll bar, so the change has to be told from here.
    NoteScrolling();
}

// The hook runs only on a real change, so reaching the end again and again does not call it each
// time.
void CListViewEx::SetFollowWanted(bool wanted) {
    if (wanted != followWanted_) {
        followWanted_ = wanted;
        FollowWantedChanged(wanted);
    }
}

void CListViewEx::NoteScrolling() {
    const bool follows = FollowsNewRows();
    if (follows != followsTold_) {
        // Stored before the signal goes out, so that a slot which scrolls the list is compared
        // with the new state.
        followsTold_ = follows;
        emit FollowNewRowsChanged(follows);
    }
}

// The same colour for all rows; a derived list overrides this to colour them one by one.
QColor CListViewEx::GetRowTextColour(int) const {
    return palette().color(QPalette::Text);
}

QColor CListViewEx::GetRowBackColour(int) const {
    return palette().color(QPalette::Base);
}

// A selected row loses its highlight when the focus leaves, unless the selection is set to show at
// all times.
bool CListViewEx::IsRowHighlighted(int row) const {
    return selectionModel() != nullptr && selectionModel()->isRowSelected(row, rootIndex()) &&
           (hasFocus() || showSelectionAlways_);
}

QModelIndex CListViewEx::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action == MoveHome || action == MoveEnd) && model() != nullptr) {
        const int rows = model()->rowCount(rootIndex());
        if (rows > 0) {
            // The column is kept, so only the row changes. An empty list falls through to the
            // table's own handling.
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            return model()->index(action == MoveHome ? 0 : rows - 1, column, rootIndex());
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

void CListViewEx::paintEvent(QPaintEvent* event) {
    // The cells are painted first, so that the focus rectangle ends up on top of them.
    QTableView::paintEvent(event);
    if (model() == nullptr || model()->rowCount(rootIndex()) == 0) {
        return;
    }
    // The highlight goes on past the last column to the right edge of the viewport.
    QPainter painter(viewport());
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    const int right = columnViewportPosition(lastColumn) + columnWidth(lastColumn);
    const int width = viewport()->width();
    // `rowAt` gives -1 where there is no row, which would otherwise start the loop before the
    // first one.
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    // The rows end above the bottom of the viewport, so the last row of the model is the last one
    // visible.
    if (last < 0) {
        last = model()->rowCount(rootIndex()) - 1;
    }
    for (int row = first; row <= last; ++row) {
        const int top = rowViewportPosition(row);
        const int height = rowHeight(row);
        // With columns ending at 300 in a viewport 500 wide, a strip of 200 pixels is filled.
        // Columns that reach the edge leave nothing to fill.
        if (right < width) {
            painter.fillRect(
                QRect(right, top, width - right, height),
                IsRowHighlighted(row) ? palette().highlight().color() : GetRowBackColour(row));
        }
        if (hasFocus() && currentIndex().isValid() && currentIndex().row() == row) {
            // A dotted rectangle around the whole row, whatever gave the focus (some styles draw
            // theirs only after keyboard navigation, and tint the row).
            painter.save();
            painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
            painter.setBrush(Qt::NoBrush);
            // An outline drawn with a pen one pixel wide comes out one pixel wider and higher than
            // its rectangle; taking one off keeps it inside the row.
            painter.drawRect(QRect(0, top, std::max(width, right), height).adjusted(0, 0, -1, -1));
            painter.restore();
        }
    }
}

void CListViewEx::changeEvent(QEvent* event) {
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        verticalHeader()->setDefaultSectionSize(fontMetrics().height() +
                                                4);  // rows follow the font
    }
}

void CListViewEx::RepaintRow(int row) {
    // An invalid index has row -1, as when there was no current row before, and is passed over.
    if (row >= 0) {
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
    }
}

void CListViewEx::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
    // Rows that lost their selection need repainting as much as those that gained it.
    for (const QItemSelection* changed : {&selected, &deselected}) {
        for (const QItemSelectionRange& range : *changed) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                RepaintRow(row);
            }
        }
    }
}

void CListViewEx::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous);
    RepaintRow(current.row());
    RepaintRow(previous.row());
}

void CListViewEx::focusInEvent(QFocusEvent* event) {
    QTableView::focusInEvent(event);
    RepaintSelection(event);
}

void CListViewEx::focusOutEvent(QFocusEvent* event) {
    QTableView::focusOutEvent(event);
    RepaintSelection(event);
}

void CListViewEx::RepaintSelection(QFocusEvent*) {
    // Focus moving to one of the list's own children (an editor) changes nothing on screen.
    QWidget* focused = QApplication::focusWidget();
    if (focused != nullptr && focused != this && isAncestorOf(focused)) {
        return;
    }
    // Highlight and focus rectangle both depend on the focus, so all visible rows are drawn again.
    viewport()->update();
}

std::vector<std::size_t> CListViewEx::SelectedRows() const {
    // By the selection's ranges (rows are selected whole): a million rows cost no index each.
    std::vector<std::size_t> rows;
    if (selectionModel() != nullptr) {
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                rows.push_back(static_cast<std::size_t>(row));
            }
        }
    }
    // The ranges come in the order they were selected and may overlap, while callers are promised
    // increasing rows.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

void CListViewEx::GoToRow(std::size_t row, ScrollHint hint) {
    // The selection moves whatever keys are held: Shift still down after Shift+F3 must not
    // extend it (the view's own commands would take the keyboard's modifiers into account).
    const QModelIndex index = model()->index(static_cast<int>(row), 0);
    // Going through the selection model clears the old selection and selects the whole row in one
    // step. The list must have a model by now.
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, hint);
}

}  // namespace korvane
