#pragma once

#include <QColor>
#include <QScrollBar>
#include <functional>

#include "RowOverview.h"

namespace korvane {

// A vertical scroll bar that shows, along its groove, where rows of each kind lie among all the
// rows of its list: a thin stripe of marks at its left edge, one of line errors at its right
// edge, one of faulty frames in the middle, each in a colour of its own. What it paints comes
// from a RowOverview, read as it paints.
class OverviewScrollBar final : public QScrollBar {
    Q_OBJECT
  public:
    using Source = std::function<const RowOverview&()>;
    explicit OverviewScrollBar(Source source, QWidget* parent = nullptr);

    [[nodiscard]] static QColor ColourOf(RowOverview::Kind kind);

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    Source source_;
};

}  // namespace korvane
