/*
 * Plots response times against request times in one of two forms: a dot for each transaction, or a
 * band and a median line made from columns. Draw picks the form by comparing the number of points
 * with the chart's width, and leaves columns_ empty for dots. HitAt and Csv test columns_ to learn
 * which form is on screen, so it must match the chart. points_ is a view of either all_ or the
 * caller's series, and has to be dropped through Forget before the series goes.
 */
#include "OverTimeTab.h"

#include <QAreaSeries>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QValueAxis>
#include <algorithm>

#include "ColumnMedians.h"
#include "FrameRows.h"
#include "FunctionChoice.h"
#include "PlotCsv.h"
#include "PlotFrames.h"
#include "PlotText.h"
#include "PlotView.h"

namespace korvane {

OverTimeTab::OverTimeTab(const FrameRows& rows, QWidget* parent)
    : PlotTab(rows, parent), functions_(new FunctionChoice(this)) {
    Controls().addWidget(new QLabel("Function:", this));
    Controls().addWidget(functions_);
    Controls().addStretch(1);
    // Draw itself refills the list, but List blocks the signal, so only a change of choice from
    // elsewhere comes here and Draw does not call itself.
    connect(functions_, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    View().SetProbe([this](QPointF position) { return HitAt(position); });
}

void OverTimeTab::Draw(const PlotFrames& data) {
    Keep(data);
    origin_ = data.origin;
    // Every conversion to seconds or milliseconds divides by the frequency, so zero or less is
    // replaced by 1.
    frequency_ = data.frequency > 0 ? data.frequency : 1;
    functions_->List(data.responseTimes);
    // Points reads the current item, so the list has to be up to date first.
    points_ = functions_->Points(data.responseTimes, all_);
    // Cleared before the early return too, so that columns from the last drawing are not left
    // behind an empty chart.
    columns_.clear();
    firstOfColumn_.clear();

    auto chart = std::make_unique<QChart>();
    chart->legend()->setAlignment(Qt::AlignTop);
    if (points_.empty()) {
        chart->setTitle("No response times");
        View().Show(std::move(chart));
        return;
    }
    chart->setTitle(QString("%1: response time over the capture").arg(functions_->currentText()));
    const auto seconds = [&](std::int64_t ticks) {
        return plotText::Seconds(ticks, origin_, frequency_);
    };
    const auto ms = [&](std::int64_t ticks) {
        return plotText::MillisecondsValue(ticks, frequency_);
    };
    const auto width = static_cast<std::size_t>(View().PlotColumns());
    std::int64_t most = 0;
    std::vector<QAbstractSeries*> drawn;
    // With a width of 800, 800 points are drawn as dots and 801 go into columns.
    if (points_.size() <= width * kPointsPerColumn) {
        auto* dots = new QScatterSeries;
        dots->setName("Transactions");
        dots->setObjectName("transactions");
        dots->setMarkerSize(6);
        dots->setBorderColor(Qt::transparent);
        QList<QPointF> at;
        at.reserve(static_cast<qsizetype>(points_.size()));
        for (const ResponseTimePoint& point : points_) {
            at.append({seconds(point.atTicks), ms(point.responseTicks)});
            most = std::max(most, point.responseTicks);
        }
        dots->replace(at);
        drawn.push_back(dots);
    } else {
        // The front and back are taken as the earliest and latest request, so the points have to
        // be in time order. The columns' slices of points_ rely on the same order.
        const std::int64_t from = points_.front().atTicks;
        const std::int64_t to = points_.back().atTicks;
        columns_ = TimeColumns::Summarise(points_, from, to, width);
        const std::vector<std::int64_t> medians = ColumnMedians(points_, columns_);
        auto* upper = new QLineSeries;
        auto* lower = new QLineSeries;
        auto* middle = new QLineSeries;
        QList<QPointF> tops;
        QList<QPointF> bottoms;
        QList<QPointF> centres;
        std::size_t first = 0;
        const double span = seconds(to) - seconds(from);
        for (std::size_t column = 0; column < columns_.size(); ++column) {
            // A running total of the counts: columns of 3, 0 and 2 points give 0, 3, 3 and, with
            // the closing entry after the loop, 5. Empty columns are recorded too, before the skip
            // below, so that the index stays the column's number.
            firstOfColumn_.push_back(first);
            const TimeColumn& summary = columns_[column];
            first += summary.count;
            if (summary.count == 0) {
                continue;
            }
            // The middle of the column: in a span of 10 s cut into 5 columns, column 1 is drawn 3
            // s after the start.
            const double x = seconds(from) + span * (static_cast<double>(column) + 0.5) /
                                                 static_cast<double>(columns_.size());
            tops.append({x, ms(summary.most)});
            bottoms.append({x, ms(summary.least)});
            centres.append({x, ms(medians[column])});
            most = std::max(most, summary.most);
        }
        // Closes the last column, so that HitAt can read entry column + 1 for every column.
        firstOfColumn_.push_back(first);
        upper->replace(tops);
        lower->replace(bottoms);
        middle->replace(centres);
        auto* band = new QAreaSeries(upper, lower);
        // Only the band and the median are handed to the chart; as children of the band, its two
        // edges are deleted along with it.
        upper->setParent(band);
        lower->setParent(band);
        band->setName("Least to most");
        band->setObjectName("band");
        band->setColor(QColor(70, 130, 180, 190));
        band->setBorderColor(QColor(40, 90, 150));
        middle->setName("Median");
        middle->setObjectName("median");
        middle->setPen(QPen(QColor(0, 110, 0), 1));
        drawn.push_back(band);
        drawn.push_back(middle);
    }
    auto* xAxis = plotText::TimeAxis(seconds(points_.front().atTicks),
                                     seconds(points_.back().atTicks), "Time (s)");
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText("Response time (ms)");
    // Leaves 8% above the slowest time. The lower limit of 0.001 ms keeps the axis from having no
    // height when every time is 0.
    yAxis->setRange(0, std::max(ms(most) * 1.08, 0.001));
    yAxis->applyNiceNumbers();
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    for (QAbstractSeries* series : drawn) {
        // The series must be in the chart before its axes can be attached.
        chart->addSeries(series);
        series->attachAxis(xAxis);
        series->attachAxis(yAxis);
    }
    View().Show(std::move(chart));
}

// Gives both the time and the record to the row lookup, since several frames may share one tick.
PlotHit OverTimeTab::HitOf(const ResponseTimePoint& point) const {
    return PlotHit{QString("%1 s: %2 ms")
                       .arg(plotText::Seconds(point.atTicks, origin_, frequency_), 0, 'f', 6)
                       .arg(plotText::Milliseconds(point.responseTicks, frequency_)),
                   Rows().RowOfFrame(point.atTicks, point.record)};
}

std::optional<PlotHit> OverTimeTab::HitAt(QPointF position) const {
    QChart* chart = View().chart();
    if (points_.empty() || chart == nullptr || chart->series().isEmpty()) {
        return std::nullopt;
    }
    QAbstractSeries* first = chart->series().front();
    if (columns_.empty()) {
        // The nearest point within a few pixels.
        const ResponseTimePoint* nearest = nullptr;
        // The distances are compared squared, which needs no roots: a point 3 across and 4 down is
        // at 25, within the limit of 36.
        double distance = 6 * 6;
        for (const ResponseTimePoint& point : points_) {
            const QPointF at =
                chart->mapToPosition({plotText::Seconds(point.atTicks, origin_, frequency_),
                                      plotText::MillisecondsValue(point.responseTicks, frequency_)},
                                     first);
            const QPointF away = at - position;
            // On a tie the later point wins.
            if (const double d = QPointF::dotProduct(away, away); d <= distance) {
                distance = d;
                nearest = &point;
            }
        }
        if (nearest == nullptr) {
            return std::nullopt;
        }
        return HitOf(*nearest);
    }
    // The column under the pointer: its slowest transaction, with what the column holds.
    const double from = plotText::Seconds(points_.front().atTicks, origin_, frequency_);
    const double to = plotText::Seconds(points_.back().atTicks, origin_, frequency_);
    const double x = chart->mapToValue(position, first).x();
    const auto count = static_cast<double>(columns_.size());
    // The inverse of the placing in Draw: for 0 to 10 s in 5 columns, x = 7 gives 3.5, so column
    // 3. When all points share one instant there is no width to divide by, and the first column is
    // taken.
    const double place = to > from ? (x - from) / (to - from) * count : 0.0;
    // The axis has a margin on either side of the data, so the pointer can be inside the plot and
    // yet outside the columns.
    if (place < 0 || place >= count) {
        return std::nullopt;
    }
    const auto column = static_cast<std::size_t>(place);
    const TimeColumn& summary = columns_[column];
    if (summary.count == 0) {
        return std::nullopt;
    }
    // The column's own points are the slice from its first point to the next column's first. It is
    // not empty here, because a count of 0 has returned already.
    const auto begin = points_.begin() + static_cast<std::ptrdiff_t>(firstOfColumn_[column]);
    const auto end = points_.begin() + static_cast<std::ptrdiff_t>(firstOfColumn_[column + 1]);
    // Of equally slow transactions the earliest is found.
    const auto slowest =
        std::max_element(begin, end, [](const ResponseTimePoint& a, const ResponseTimePoint& b) {
            return a.responseTicks < b.responseTicks;
        });
    // The row and the short text are the slowest transaction's; the text is then wrapped in the
    // column's summary, with the row left as it is.
    PlotHit hit = HitOf(*slowest);
    hit.text = QString("%1 %2 from %3 s, %4 to %5 ms; the slowest at %6")
                   .arg(static_cast<qulonglong>(summary.count))
                   .arg(summary.count == 1 ? "transaction" : "transactions")
                   .arg(plotText::Seconds(begin->atTicks, origin_, frequency_), 0, 'f', 3)
                   .arg(plotText::Milliseconds(summary.least, frequency_))
                   .arg(plotText::Milliseconds(summary.most, frequency_))
                   .arg(hit.text);
    return hit;
}

void OverTimeTab::Forget() {
    // all_ keeps its contents, which are the tab's own copies; the next "All" drawing refills it.
    points_ = {};
    columns_.clear();
    firstOfColumn_.clear();
    View().Show(std::make_unique<QChart>());
}

std::string OverTimeTab::Csv() const {
    if (points_.empty()) {
        return {};
    }
    if (columns_.empty()) {
        return plotCsv::ResponseTimes(points_, origin_, frequency_);
    }
    // The ends have to be the ones Draw passed to Summarise, or the columns would be given the
    // wrong times.
    return plotCsv::Columns(columns_, points_.front().atTicks, points_.back().atTicks, origin_,
                            frequency_);
}

}  // namespace korvane
