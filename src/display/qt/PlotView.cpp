/*
 * Shows one chart at a time, and reports what is under the pointer and which export is asked for.
 * It knows nothing of the data: a probe set from outside turns a chart position into a text and
 * perhaps a row. Moving the mouse shows that text, and a left click emits the row. Exports are
 * only asked for by signal here, while Png and Svg render the view as it stands.
 */
#include "PlotView.h"

#include <QBuffer>
#include <QContextMenuEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QSvgGenerator>
#include <QToolTip>

namespace korvane {

PlotView::PlotView(QWidget* parent) : QChartView(parent), readout_(new QLabel(this)) {
    setRenderHint(QPainter::Antialiasing, false);
    // Without tracking, moves would arrive only while a button is held.
    setMouseTracking(true);
    readout_->setAutoFillBackground(true);
    readout_->setMargin(3);
    readout_->move(8, 4);
    readout_->hide();
}

void PlotView::Show(std::unique_ptr<QChart> chart) {
    // setChart leaves the previous chart to the caller; this pointer deletes it on return, once
    // the new one is in place.
    const std::unique_ptr<QChart> shown(this->chart());
    setChart(chart.release());
    readout_->hide();
}

std::optional<PlotHit> PlotView::HitAt(QPoint position) const {
    if (!probe_ || chart() == nullptr) {
        return std::nullopt;
    }
    // From view pixels through the scene to the chart's own coordinates, which the chart's value
    // mapping expects.
    const QPointF inChart = chart()->mapFromScene(mapToScene(position));
    if (!chart()->plotArea().contains(inChart)) {
        return std::nullopt;
    }
    return probe_(inChart);
}

int PlotView::PlotColumns() const {
    const double area = chart() != nullptr ? chart()->plotArea().width() : 0.0;
    // Before its first layout the chart has no plot area: the view's width is near it.
    return std::max(1, static_cast<int>(area >= 1.0 ? area : width()));
}

QByteArray PlotView::Png() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    grab().save(&buffer, "PNG");
    return bytes;
}

QByteArray PlotView::Svg() {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QSvgGenerator svg;
    svg.setOutputDevice(&buffer);
    svg.setSize(size());
    svg.setViewBox(rect());
    svg.setTitle(chart() != nullptr ? chart()->title() : QString());
    {
        QPainter painter(&svg);
        render(&painter, QRectF(rect()), rect());
    }
    return bytes;
}

void PlotView::mouseMoveEvent(QMouseEvent* event) {
    QChartView::mouseMoveEvent(event);
    const std::optional<PlotHit> hit = HitAt(event->position().toPoint());
    if (!hit) {
        readout_->hide();
        QToolTip::hideText();
        return;
    }
    readout_->setText(hit->text);
    readout_->adjustSize();
    readout_->show();
    readout_->raise();
    // The hand appears only where a click would lead to a row.
    setCursor(hit->row ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QToolTip::showText(event->globalPosition().toPoint(), hit->text, this);
}

void PlotView::mouseReleaseEvent(QMouseEvent* event) {
    QChartView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton) {
        return;
    }
    // Probes afresh at the point of release, so a press that is dragged away chooses what lies
    // under the pointer at the end.
    if (const std::optional<PlotHit> hit = HitAt(event->position().toPoint()); hit && hit->row) {
        emit RowChosen(*hit->row);
    }
}

void PlotView::leaveEvent(QEvent* event) {
    QChartView::leaveEvent(event);
    readout_->hide();
}

void PlotView::contextMenuEvent(QContextMenuEvent* event) {
    QMenu menu(this);
    connect(menu.addAction("Export as &PNG..."), &QAction::triggered, this,
            [this] { emit ExportAsked(PlotExport::Png); });
    connect(menu.addAction("Export as &SVG..."), &QAction::triggered, this,
            [this] { emit ExportAsked(PlotExport::Svg); });
    connect(menu.addAction("Export the data as &CSV..."), &QAction::triggered, this,
            [this] { emit ExportAsked(PlotExport::Csv); });
    // Blocks until the menu closes, so the menu can live on the stack while its actions emit.
    menu.exec(event->globalPos());
}

}  // namespace korvane
