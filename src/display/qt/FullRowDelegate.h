#pragma once

#include <QStyledItemDelegate>

namespace korvane {

class CListViewEx;

// Draws the cells of a CListViewEx row: the row's background or highlight, and the text in the
// row's colour, shortened to fit.
class FullRowDelegate final : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kFirstInset = 2;
    static constexpr int kFirstMargin = 4;
    static constexpr int kOtherInset = 6;
    static constexpr int kOtherMargin = 12;

    explicit FullRowDelegate(CListViewEx& list);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

  private:
    CListViewEx& list_;
};

}  // namespace korvane
