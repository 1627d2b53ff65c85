/*
 * Builds the frame common to the plot tabs: a row for choices above a chart view that takes the
 * spare height.
 */
#include "PlotTab.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

#include "PlotView.h"

namespace korvane {

PlotTab::PlotTab(const FrameRows& rows, QWidget* parent)
    : QWidget(parent), rows_(rows), view_(new PlotView(this)), controls_(new QHBoxLayout) {
    auto* column = new QVBoxLayout(this);
    column->addLayout(controls_);
    column->addWidget(view_, 1);
    controls_->setContentsMargins(0, 0, 0, 0);
}

}  // namespace korvane
