#pragma once

#include <QColor>
#include <QTableView>
#include <cstddef>
#include <vector>

namespace korvane {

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

    // The selected rows, in increasing order.
    [[nodiscard]] std::vector<std::size_t> SelectedRows() const;
    // Makes `row` the current and only selected row and scrolls to it (at `hint`).
    void GoToRow(std::size_t row, ScrollHint hint);

  protected:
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

    bool showSelectionAlways_ = false;
};

}  // namespace korvane
