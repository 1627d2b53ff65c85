#pragma once

#include <QColor>
#include <QWidget>
#include <functional>

#include "RowOverview.h"

class QScrollBar;

namespace korvane {

// Shows, along a vertical scroll bar's groove, where rows of each kind lie among all the rows of
// its list: a thin stripe of marks at its left edge, one of line errors at its right edge, one of
// faulty frames between, each in a colour of its own. A layer over the scroll bar, which lets
// every mouse event through to it; what it paints comes from a RowOverview, read as it paints.
class ScrollBarOverview final : public QWidget {
    Q_OBJECT
  public:
    using Source = std::function<const RowOverview&()>;
    ScrollBarOverview(QScrollBar& bar, Source source);

    [[nodiscard]] static QColor ColourOf(RowOverview::Kind kind);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    QScrollBar& bar_;
    Source source_;
};

}  // namespace korvane
