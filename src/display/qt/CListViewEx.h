#pragma once

#include <QColor>
#include <QTableView>
#include <array>
#include <cstddef>
#include <optional>
#include <vector>

class QScrollBar;

namespace korvane {

class RowWindowModel;

// A report list that draws its rows itself: a selected row is highlighted across its whole width
// out to the right edge of the viewport, each row may have its own text and background colours,
// texts too wide for their column are shortened with "..." (2 pixels in from the edges of the
// first column with a 4-pixel margin, 6 pixels in from the edges of the others with a 12-pixel
// margin; a shortened text is always left-aligned), and the focused row gets a focus rectangle
// around the whole highlight. Several rows can be selected.
class CListViewEx : public QTableView {
    Q_OBJECT
  public:
    explicit CListViewEx(QWidget* parent = nullptr);

    // Colours of an unselected row.
    [[nodiscard]] virtual QColor GetRowTextColour(int row) const;
    [[nodiscard]] virtual QColor GetRowBackColour(int row) const;

    // Whether the selection shows while the list does not have the focus.
    void SetShowSelectionAlways(bool always) { showSelectionAlways_ = always; }
    [[nodiscard]] bool ShowSelectionAlways() const { return showSelectionAlways_; }
    // Whether a selected row is drawn highlighted now.
    [[nodiscard]] bool IsRowHighlighted(int row) const;

    // Shows the rows of `window` (the view's model) a window at a time: the scroll bar beside the
    // rows is then of the whole list, and the window goes wherever the list is scrolled or a row
    // is wanted. Rows of the view's own functions (SelectedRows, GoToRow, CurrentRow) are rows of
    // the whole list; model rows are rows of the window.
    void SetRowWindow(RowWindowModel& window);
    // The list row of model row 0.
    [[nodiscard]] std::size_t RowOffset() const;
    // Every row of the list.
    [[nodiscard]] std::size_t ListRowCount() const;
    // Moves the window so that list row `row` is in it.
    void BringIntoWindow(std::size_t row);
    // Scrolls to the list's last row.
    void ScrollToListEnd();
    // The scroll bar of the whole list follows rows announced to the model.
    void ShowWholeList();
    // The bar that scrolls the whole list: the view's own bar without a window.
    [[nodiscard]] QScrollBar* ListScrollBar() const;

    // The selected rows, in increasing order.
    [[nodiscard]] std::vector<std::size_t> SelectedRows() const;
    // The current row; none without one.
    [[nodiscard]] std::optional<std::size_t> CurrentRow() const;
    // Makes `row` the current and only selected row and scrolls to it (at `hint`).
    void GoToRow(std::size_t row, ScrollHint hint);

    // Whether the list follows new rows (keeps its last row in view as rows come): while the last
    // row is in view, unless following was turned off. Scrolling back stops it; scrolling to the
    // last row (End) or turning it on starts it again.
    [[nodiscard]] bool FollowsNewRows() const;
    // Turns following on, which scrolls to the last row, or off.
    void SetFollowNewRows(bool follow);

  signals:
    // FollowsNewRows changed.
    void FollowNewRowsChanged(bool follows);

  protected:
    // Following was turned on or off (scrolling to the last row turns it on).
    virtual void FollowWantedChanged(bool) {}
    [[nodiscard]] bool FollowWanted() const { return followWanted_; }

    // Home and End go to the first and the last row, as in a list (a table keeps the row).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;
    // Rows whose selection or focus changes are repainted whole, the strip past the last column
    // and the focus rectangle included.
    void selectionChanged(const QItemSelection& selected,
                          const QItemSelection& deselected) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

  private:
    void RepaintSelection(QFocusEvent* event);
    void RepaintRow(int row);

    // Scrolling moved the list or changed its range: following starts at the last row, and the
    // change is told.
    void NoteScrolling();
    void SetFollowWanted(bool wanted);
    void FollowBar(QScrollBar* bar);

    // The window shows the rows from `offset` on; the selection and current row of the list stay
    // where they are in it.
    void SlideTo(std::size_t offset);
    // The view's own bar moved (keys, wheel, a row scrolled to): at an end of the window with
    // more rows beyond, the window slides on; the whole list's bar follows.
    void WindowBarMoved();
    // The whole list's bar moved: the view shows the rows there.
    void ListBarMoved(int value);

    std::array<QMetaObject::Connection, 2> following_;  // the bar whose end is followed
    RowWindowModel* window_ = nullptr;
    QScrollBar* listBar_ = nullptr;  // owned by this view; with a window only
    bool sliding_ = false;           // the bars are being set to each other

    bool showSelectionAlways_ = false;
    bool followWanted_ = true;
    bool followsTold_ = true;  // what FollowNewRowsChanged said last
};

}  // namespace korvane
