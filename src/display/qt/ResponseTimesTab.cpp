/*
 * Draws how response times are spread, as a histogram with percentile lines over it, and answers
 * what lies under the pointer. Draw takes the points of the chosen function, derives the bins and
 * percentiles from them and builds the chart from both. HitAt later reads the same points and
 * bins, so the three have to be replaced or dropped together. It also depends on the order of the
 * series: the bins come first, and every series after them is a percentile's line.
 */
#include "ResponseTimesTab.h"

#include <QAreaSeries>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QValueAxis>
#include <algorithm>

#include "FrameRows.h"
#include "FunctionChoice.h"
#include "PlotCsv.h"
#include "PlotFrames.h"
#include "PlotText.h"
#include "PlotView.h"

namespace korvane {

ResponseTimesTab::ResponseTimesTab(const FrameRows& rows, QWidget* parent)
    : PlotTab(rows, parent), functions_(new FunctionChoice(this)), scale_(new QComboBox(this)) {
    // Draw reads the scale by position: index 1 is logarithmic, anything else linear.
    scale_->addItem("Linear scale");
    scale_->addItem("Logarithmic scale");
    Controls().addWidget(new QLabel("Function:", this));
    Controls().addWidget(functions_);
    Controls().addWidget(scale_);
    Controls().addStretch(1);
    connect(functions_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    connect(scale_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    View().SetProbe([this](QPointF position) { return HitAt(position); });
}

void ResponseTimesTab::Draw(const PlotFrames& data) {
    Keep(data);
    frequency_ = data.frequency > 0 ? data.frequency : 1;
    functions_->List(data.responseTimes);
    // points_ is a span and owns nothing, so the points it views must stay in place for as long as
    // HitAt may walk them.
    points_ = functions_->Points(data.responseTimes, all_);
    const auto scale =
        scale_->currentIndex() == 1 ? Histogram::Scale::Logarithmic : Histogram::Scale::Linear;
    histogram_ = ResponseTimeSeries::HistogramOf(points_, scale, frequency_);
    percentiles_ = ResponseTimeSeries::PercentilesOf(points_);

    auto chart = std::make_unique<QChart>();
    chart->legend()->setAlignment(Qt::AlignRight);
    // Either one missing leaves a chart with a title and no series. Points without a histogram are
    // put down to the logarithmic scale, which has no place for zero.
    if (!histogram_ || !percentiles_) {
        chart->setTitle(points_.empty() ? "No response times"
                                        : "No response time above zero for a logarithmic scale");
        View().Show(std::move(chart));
        return;
    }
    chart->setTitle(QString("%1: %2 response times")
                        .arg(functions_->currentText())
                        .arg(static_cast<qulonglong>(points_.size())));
    // Each bin a step of the outline, from the first bin's low edge to the last one's high edge.
    auto* outline = new QLineSeries;
    std::uint64_t highest = 0;
    QList<QPointF> steps;
    steps.reserve(static_cast<qsizetype>(histogram_->BinCount() * 2 + 2));
    // The outline starts and ends at zero so that its sides are closed. Bins 0 to 10 with 4 and 10
    // to 20 with 1 give (0,0), (0,4), (10,4), (10,1), (20,1), (20,0): two points a bin and two
    // more, as reserved.
    steps.append({histogram_->Low(0), 0});
    for (std::size_t bin = 0; bin < histogram_->BinCount(); ++bin) {
        const auto count = static_cast<double>(histogram_->Count(bin));
        steps.append({histogram_->Low(bin), count});
        steps.append({histogram_->High(bin), count});
        highest = std::max(highest, histogram_->Count(bin));
    }
    steps.append({histogram_->High(histogram_->BinCount() - 1), 0});
    outline->replace(steps);
    auto* bars = new QAreaSeries(outline);
    // The outline is not added to the chart itself, so it is made a child of the area series and
    // goes when that goes.
    outline->setParent(bars);
    bars->setName("Transactions");
    bars->setObjectName("bins");
    bars->setColor(QColor(70, 130, 180));
    bars->setBorderColor(QColor(40, 80, 120));
    // Has to be the first series added: HitAt takes the front one for the bins and casts the
    // others to QLineSeries.
    chart->addSeries(bars);

    QAbstractAxis* xAxis = nullptr;
    if (scale == Histogram::Scale::Logarithmic) {
        auto* axis = new QLogValueAxis;
        axis->setBase(10);
        axis->setLabelFormat("%g");
        axis->setRange(histogram_->Low(0), histogram_->High(histogram_->BinCount() - 1));
        axis->setMinorTickCount(8);
        xAxis = axis;
    } else {
        auto* axis = new QValueAxis;
        axis->setRange(histogram_->Low(0), histogram_->High(histogram_->BinCount() - 1));
        axis->applyNiceNumbers();
        xAxis = axis;
    }
    xAxis->setTitleText("Response time (ms)");
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText("Transactions");
    yAxis->setLabelFormat("%.0f");
    // The count is taken as at least 1 to keep the range from being empty, and 8% is left above
    // the tallest bin: 100 gives 108 before rounding.
    yAxis->setRange(0, static_cast<double>(std::max<std::uint64_t>(highest, 1)) * 1.08);
    yAxis->applyNiceNumbers();
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    bars->attachAxis(xAxis);
    bars->attachAxis(yAxis);

    const struct {
        const char* name;
        std::int64_t ticks;
        QColor colour;
    } ranks[] = {{"p50", percentiles_->p50, QColor(0, 140, 0)},
                 {"p95", percentiles_->p95, QColor(220, 140, 0)},
                 {"p99", percentiles_->p99, QColor(200, 0, 0)},
                 {"max", percentiles_->most, QColor(120, 0, 120)}};
    for (const auto& rank : ranks) {
        auto* line = new QLineSeries;
        const double at = plotText::MillisecondsValue(rank.ticks, frequency_);
        line->append(at, 0);
        // Read after applyNiceNumbers has settled the range, so the line reaches the top of the
        // plot.
        line->append(at, yAxis->max());
        // The name serves twice: the legend shows it, and HitAt returns it as the text for this
        // line.
        line->setName(
            QString("%1 %2 ms").arg(rank.name, plotText::Milliseconds(rank.ticks, frequency_)));
        line->setObjectName(rank.name);
        QPen pen(rank.colour);
        pen.setWidth(2);
        pen.setStyle(Qt::DashLine);
        line->setPen(pen);
        chart->addSeries(line);
        line->attachAxis(xAxis);
        line->attachAxis(yAxis);
    }
    View().Show(std::move(chart));
}

std::optional<PlotHit> ResponseTimesTab::HitAt(QPointF position) const {
    QChart* chart = View().chart();
    if (!histogram_ || chart == nullptr || chart->series().isEmpty()) {
        return std::nullopt;
    }
    QAbstractSeries* bars = chart->series().front();
    const QPointF value = chart->mapToValue(position, bars);
    // A percentile's line within a few pixels.
    for (QAbstractSeries* series : chart->series()) {
        if (series == bars) {
            continue;
        }
        const auto* line = static_cast<QLineSeries*>(series);
        const double x = chart->mapToPosition(line->at(0), bars).x();
        // Three pixels to either side count as on the line. Lines are tried before bins, so they
        // win over the bin behind them, and where several are that close the first added wins, p50
        // before p95. A percentile leads to no row.
        if (std::abs(x - position.x()) <= 3) {
            return PlotHit{line->name(), std::nullopt};
        }
    }
    const double x = value.x();
    for (std::size_t bin = 0; bin < histogram_->BinCount(); ++bin) {
        // A bin holds its low edge but not its high one, so 10 belongs to 10 to 20 and not to 0 to
        // 10. Only x is compared: the pointer may be above the bar, and an empty bin answers too,
        // with a count of zero and no row.
        if (x < histogram_->Low(bin) || x >= histogram_->High(bin)) {
            continue;
        }
        const double low = histogram_->Low(bin);
        const double high = histogram_->High(bin);
        PlotHit hit{QString("%1 to %2 ms: %3 transactions")
                        .arg(low, 0, 'g', 6)
                        .arg(high, 0, 'g', 6)
                        .arg(static_cast<qulonglong>(histogram_->Count(bin))),
                    std::nullopt};
        // The bin's first transaction, by the edges the histogram counted it with.
        for (const ResponseTimePoint& point : points_) {
            const double ms = plotText::MillisecondsValue(point.responseTicks, frequency_);
            if (ms >= low && ms < high) {
                hit.row = Rows().RowOfFrame(point.atTicks, point.record);
                break;
            }
        }
        return hit;
    }
    return std::nullopt;
}

void ResponseTimesTab::Forget() {
    // The view of the points is dropped along with what was derived from them, so nothing here
    // still refers to them once the tab has forgotten its data.
    points_ = {};
    histogram_.reset();
    percentiles_.reset();
    View().Show(std::make_unique<QChart>());
}

// Exports the bins as drawn, on the scale chosen, not the single response times.
std::string ResponseTimesTab::Csv() const {
    return histogram_ ? plotCsv::Bins(*histogram_) : std::string();
}

}  // namespace korvane
