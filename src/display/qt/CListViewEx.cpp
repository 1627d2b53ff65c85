/*
 * Paints a table by whole rows and lets a list longer than its model be scrolled through a window
 * of rows. With a window, a list row is the window's offset plus the model row. The view's own bar
 * then moves within the window and a second bar spans the list; each passes its moves to the
 * other, and SlideTo shifts the window when they go past it. sliding_ keeps these handlers from
 * answering each other.
 */
#include "CListViewEx.h"

#include <QApplication>
#include <QFocusEvent>
#include <QHeaderView>
#include <QPainter>
#include <QPen>
#include <QScrollBar>
#include <algorithm>
#include <climits>
#include <utility>

#include "FullRowDelegate.h"
#include "RowWindowModel.h"

namespace korvane {

CListViewEx::CListViewEx(QWidget* parent) : QTableView(parent) {
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setShowGrid(false);
    setWordWrap(false);
    setTextElideMode(Qt::ElideNone);
    // The window code reads the bar's value as the number of the top row, which needs scrolling by
    // item.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(false);
    setItemDelegate(new FullRowDelegate(*this));  // owned by this view
    FollowBar(verticalScrollBar());
}

// Dropping the old connections first means that after SetRowWindow only the whole list's bar
// decides about following.
void CListViewEx::FollowBar(QScrollBar* bar) {
    for (const QMetaObject::Connection& connection : following_) {
        disconnect(connection);
    }
    // Reaching the end turns the wish on, but leaving it does not turn it off: following only
    // pauses. The wish is set before NoteScrolling, which reads it.
    following_[0] = connect(bar, &QScrollBar::valueChanged, this, [this, bar] {
        if (bar->value() == bar->maximum()) {
            SetFollowWanted(true);
        }
        NoteScrolling();
    });
    following_[1] = connect(bar, &QScrollBar::rangeChanged, this, &CListViewEx::NoteScrolling);
}

void CListViewEx::SetRowWindow(RowWindowModel& window) {
    window_ = &window;
    // The whole list's bar takes the place of the view's own, which still scrolls the window
    // (keys, the wheel over the rows) unseen.
    listBar_ = new QScrollBar(Qt::Vertical, this);  // owned by this view
    addScrollBarWidget(listBar_, Qt::AlignTop);
    verticalScrollBar()->hide();
    FollowBar(listBar_);
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, &CListViewEx::WindowBarMoved);
    connect(verticalScrollBar(), &QScrollBar::rangeChanged, this, &CListViewEx::ShowWholeList);
    connect(listBar_, &QScrollBar::valueChanged, this, &CListViewEx::ListBarMoved);
}

std::size_t CListViewEx::RowOffset() const {
    return window_ != nullptr ? window_->WindowOffset() : 0;
}

std::size_t CListViewEx::ListRowCount() const {
    if (window_ != nullptr) {
        return window_->TotalRows();
    }
    return model() != nullptr ? static_cast<std::size_t>(model()->rowCount(rootIndex())) : 0;
}

QScrollBar* CListViewEx::ListScrollBar() const {
    return listBar_ != nullptr ? listBar_ : verticalScrollBar();
}

// With 500 rows shown from 1000, row 1499 leaves the window alone and 1500 moves it. Callers read
// RowOffset only after this.
void CListViewEx::BringIntoWindow(std::size_t row) {
    if (window_ == nullptr) {
        return;
    }
    const std::size_t offset = window_->WindowOffset();
    if (row >= offset && row < offset + window_->ShownRows()) {
        return;
    }
    SlideTo(window_->OffsetAround(row));
}

// Moving the window changes which list row a model row stands for, so the places to keep are noted
// as list rows first. Selected rows outside the new window lose their selection.
void CListViewEx::SlideTo(std::size_t offset) {
    const std::size_t before = window_->WindowOffset();
    if (offset == before) {
        return;
    }
    // The selection and the top row, in rows of the list, to be put back in the new window.
    const std::size_t top =
        before + static_cast<std::size_t>(std::max(0, verticalScrollBar()->value()));
    const std::optional<std::size_t> current = CurrentRow();
    std::vector<std::pair<std::size_t, std::size_t>> selected;
    for (const QItemSelectionRange& range : selectionModel()->selection()) {
        selected.emplace_back(before + static_cast<std::size_t>(range.top()),
                              before + static_cast<std::size_t>(range.bottom()));
    }
    // The layout and bar changes below would otherwise run WindowBarMoved and ShowWholeList with
    // the move half done.
    sliding_ = true;
    window_->MoveWindow(offset);
    doItemsLayout();  // the view's bar must know the window's rows
    const std::size_t shown = window_->ShownRows();
    QItemSelection kept;
    for (const auto& [first, last] : selected) {
        // Only the part inside the window comes back: 900 to 1100, in a window of 500 rows from
        // 1000, becomes model rows 0 to 100.
        const std::size_t from = std::max(first, offset);
        const std::size_t to = std::min(last, offset + shown - 1);
        if (shown != 0 && from <= to) {
            kept.select(model()->index(static_cast<int>(from - offset), 0),
                        model()->index(static_cast<int>(to - offset), model()->columnCount() - 1));
        }
    }
    if (current && *current >= offset && *current < offset + shown) {
        selectionModel()->setCurrentIndex(model()->index(static_cast<int>(*current - offset), 0),
                                          QItemSelectionModel::NoUpdate);
    }
    selectionModel()->select(kept, QItemSelectionModel::ClearAndSelect);
    // A top row of 1200 in a window from 1100 gives 100; one above the window gives 0, where a
    // plain unsigned subtraction would wrap.
    verticalScrollBar()->setValue(static_cast<int>(top - std::min(top, offset)));
    // ShowWholeList returns at once while this is set, so it must be cleared first.
    sliding_ = false;
    ShowWholeList();
}

// Moves the window on when the view's own bar reaches an edge beyond which the list has more rows.
// A maximum of 0 means there is nothing to scroll, and is not taken for the end.
void CListViewEx::WindowBarMoved() {
    if (sliding_ || window_ == nullptr) {
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    const std::size_t offset = window_->WindowOffset();
    if (bar->value() == bar->maximum() && bar->maximum() > 0 &&
        offset + window_->ShownRows() < window_->TotalRows()) {
        SlideTo(window_->OffsetAround(offset + static_cast<std::size_t>(bar->value())));
    } else if (bar->value() == 0 && offset > 0) {
        SlideTo(window_->OffsetAround(offset));
    }
    ShowWholeList();
}

// Keeps the list bar's maximum the same wherever the window is. Of 10000 rows, 500 shown from 1000
// with the own bar ending at 460 give 1000 + 8500 + 460 = 9960; the last window gives 9500 + 0 +
// 460.
void CListViewEx::ShowWholeList() {
    if (window_ == nullptr || sliding_) {
        return;
    }
    const QScrollBar* bar = verticalScrollBar();
    const std::size_t offset = window_->WindowOffset();
    const std::size_t beyond =
        window_->TotalRows() - std::min(window_->TotalRows(), offset + window_->ShownRows());
    // Qt's bars count in int: a list of more rows ends the bar at the last row it can count.
    const auto maximum = static_cast<int>(
        std::min<std::size_t>(offset + beyond + static_cast<std::size_t>(bar->maximum()), INT_MAX));
    // Keeps ListBarMoved from taking these settings for a scroll by the user; the handlers of
    // FollowBar still run. The range goes before the value, which a bar clamps to its range.
    sliding_ = true;
    listBar_->setRange(0, maximum);
    listBar_->setPageStep(bar->pageStep());
    listBar_->setSingleStep(bar->singleStep());
    listBar_->setValue(static_cast<int>(
        std::min<std::size_t>(offset + static_cast<std::size_t>(bar->value()), INT_MAX)));
    sliding_ = false;
}

// In a window from 1000, a value of 1300 sets the own bar to 300. A row past the offset plus that
// bar's maximum cannot be scrolled to the top, so the window slides even if it holds the row.
void CListViewEx::ListBarMoved(int value) {
    if (sliding_ || window_ == nullptr) {
        return;
    }
    const auto top = static_cast<std::size_t>(std::max(0, value));
    const QScrollBar* bar = verticalScrollBar();
    if (top < window_->WindowOffset() ||
        top > window_->WindowOffset() + static_cast<std::size_t>(bar->maximum())) {
        SlideTo(window_->OffsetAround(top));
    }
    // Setting the own bar to an edge must not start WindowBarMoved, which could slide the window
    // again during a drag.
    sliding_ = true;
    verticalScrollBar()->setValue(static_cast<int>(top - window_->WindowOffset()));
    sliding_ = false;
}

// scrollToBottom knows only the model's rows, so the window must hold the list's last row first.
// Testing for an empty list keeps rows - 1 from wrapping.
void CListViewEx::ScrollToListEnd() {
    if (const std::size_t rows = ListRowCount(); rows != 0) {
        BringIntoWindow(rows - 1);
    }
    scrollToBottom();
}

bool CListViewEx::FollowsNewRows() const {
    const QScrollBar* bar = ListScrollBar();
    return followWanted_ && bar->value() == bar->maximum();
}

void CListViewEx::SetFollowNewRows(bool follow) {
    SetFollowWanted(follow);
    if (follow) {
        doItemsLayout();  // the scroll bar's range must know every row
        ScrollToListEnd();
    }
    // Turning following off moves no bar, so no bar signal would tell of it.
    NoteScrolling();
}

void CListViewEx::SetFollowWanted(bool wanted) {
    if (wanted != followWanted_) {
        followWanted_ = wanted;
        FollowWantedChanged(wanted);
    }
}

void CListViewEx::NoteScrolling() {
    const bool follows = FollowsNewRows();
    if (follows != followsTold_) {
        // Noted before the signal, so that a slot that changes following again compares with the
        // new state.
        followsTold_ = follows;
        emit FollowNewRowsChanged(follows);
    }
}

QColor CListViewEx::GetRowTextColour(int) const {
    return palette().color(QPalette::Text);
}

QColor CListViewEx::GetRowBackColour(int) const {
    return palette().color(QPalette::Base);
}

// The selection itself stays when focus goes; only its showing depends on these two. The row is
// the model's, not the list's.
bool CListViewEx::IsRowHighlighted(int row) const {
    return selectionModel() != nullptr && selectionModel()->isRowSelected(row, rootIndex()) &&
           (hasFocus() || showSelectionAlways_);
}

QModelIndex CListViewEx::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    if ((action == MoveHome || action == MoveEnd) && model() != nullptr) {
        const std::size_t rows = ListRowCount();
        if (rows > 0) {
            // Read before the window moves, because SlideTo sets the current index in column 0 or
            // not at all.
            const int column = currentIndex().isValid() ? currentIndex().column() : 0;
            const std::size_t row = action == MoveHome ? 0 : rows - 1;
            BringIntoWindow(row);
            return model()->index(static_cast<int>(row - RowOffset()), column, rootIndex());
        }
    }
    return QTableView::moveCursor(action, modifiers);
}

void CListViewEx::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    if (model() == nullptr || model()->rowCount(rootIndex()) == 0) {
        return;
    }
    // The highlight goes on past the last column to the right edge of the viewport.
    QPainter painter(viewport());
    const int lastColumn = model()->columnCount(rootIndex()) - 1;
    const int right = columnViewportPosition(lastColumn) + columnWidth(lastColumn);
    const int width = viewport()->width();
    const int first = std::max(0, rowAt(0));
    int last = rowAt(viewport()->height() - 1);
    // Rows that end above the viewport's bottom make rowAt return -1; painting then goes on to the
    // last row.
    if (last < 0) {
        last = model()->rowCount(rootIndex()) - 1;
    }
    for (int row = first; row <= last; ++row) {
        const int top = rowViewportPosition(row);
        const int height = rowHeight(row);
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
            // drawRect puts its far lines one pixel beyond the rectangle's size: a row 20 high at
            // 40 gets lines at 40 and 59, within the row.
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

// Takes in the full width, so that the strip past the last column, which belongs to no cell, is
// repainted too. An invalid index has row -1 and is passed over.
void CListViewEx::RepaintRow(int row) {
    if (row >= 0) {
        viewport()->update(QRect(0, rowViewportPosition(row), viewport()->width(), rowHeight(row)));
    }
}

void CListViewEx::selectionChanged(const QItemSelection& selected,
                                   const QItemSelection& deselected) {
    QTableView::selectionChanged(selected, deselected);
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
    viewport()->update();
}

// Gives rows of the list, but with a window only those selected within it.
std::vector<std::size_t> CListViewEx::SelectedRows() const {
    // By the selection's ranges (rows are selected whole): a million rows cost no index each.
    std::vector<std::size_t> rows;
    if (selectionModel() != nullptr) {
        const std::size_t offset = RowOffset();
        for (const QItemSelectionRange& range : selectionModel()->selection()) {
            for (int row = range.top(); row <= range.bottom(); ++row) {
                rows.push_back(offset + static_cast<std::size_t>(row));
            }
        }
    }
    // Ranges may come out of order or share a row: 5 to 6 and 2 to 5 end as 2, 5, 6. unique drops
    // only neighbours, so the sort goes first.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

std::optional<std::size_t> CListViewEx::CurrentRow() const {
    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        return std::nullopt;
    }
    return RowOffset() + static_cast<std::size_t>(current.row());
}

void CListViewEx::GoToRow(std::size_t row, ScrollHint hint) {
    // The selection moves whatever keys are held: Shift still down after Shift+F3 must not
    // extend it (the view's own commands would take the keyboard's modifiers into account).
    BringIntoWindow(row);
    const QModelIndex index = model()->index(static_cast<int>(row - RowOffset()), 0);
    selectionModel()->setCurrentIndex(
        index, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    scrollTo(index, hint);
}

}  // namespace korvane
