/*
 * Turns the per-second counts of two channels into load, frame and error lines on one time axis.
 * Draw finds the seconds covered, decides how many seconds share a point, reduces the counts to
 * those points and hands a finished chart to the view. It also keeps a pointer to the load data,
 * which the pointer probe and the CSV export read until Forget clears it. The probe therefore
 * answers from the full per-second data, not from the reduced points.
 */
#include "LineLoadTab.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "FrameRows.h"
#include "LineLoad.h"
#include "PlotCsv.h"
#include "PlotFrames.h"
#include "PlotText.h"
#include "PlotView.h"

namespace korvane {
LineLoadTab::LineLoadTab(const FrameRows& rows, QWidget* parent) : PlotTab(rows, parent) {
    Controls().addWidget(
        new QLabel("The share of each direction's capacity its bytes used, per second", this));
    Controls().addStretch(1);
    View().SetProbe([this](QPointF position) { return HitAt(position); });
}

void LineLoadTab::Draw(const PlotFrames& data) {
    Keep(data);
    // Points into the caller's data, so Release has to come before that data goes.
    load_ = &data.load;
    auto chart = std::make_unique<QChart>();
    chart->legend()->setAlignment(Qt::AlignTop);
    std::optional<std::int64_t> first;
    std::optional<std::int64_t> last;
    for (int channel = 0; channel < 2; ++channel) {
        const auto& seconds = data.load.Seconds(channel);
        if (!seconds.empty()) {
            // The two channels may start and end at different seconds; the range covers both, and
            // a channel without seconds leaves it untouched.
            first = std::min(first.value_or(INT64_MAX), seconds.begin()->first);
            last = std::max(last.value_or(INT64_MIN), seconds.rbegin()->first);
        }
    }
    if (!first) {
        chart->setTitle("No frames");
        View().Show(std::move(chart));
        return;
    }
    chart->setTitle("Line load per second");
    // Seconds per point: as many points as the chart has pixels, at most.
    const auto width = static_cast<std::int64_t>(View().PlotColumns());
    // Both ends count, so seconds 5 to 5 make a span of 1.
    const std::int64_t span = *last - *first + 1;
    // Both divisions round up, so the points never outnumber the columns. With a span of 2500 and
    // a width of 1000, each is 3 and points is 834; rounding down would give 2 seconds per point
    // and 1250 points.
    const std::int64_t each = (span + width - 1) / width;
    const std::int64_t points = (span + each - 1) / each;
    std::vector<double> shares[2];
    std::vector<double> frames(static_cast<std::size_t>(points), 0.0);
    std::vector<double> errors(static_cast<std::size_t>(points), 0.0);
    // The frames and errors of both channels, second by second, before the busiest is taken.
    std::map<std::int64_t, std::pair<std::uint64_t, std::uint64_t>> both;
    for (int channel = 0; channel < 2; ++channel) {
        auto& share = shares[channel];
        share.assign(static_cast<std::size_t>(points), 0.0);
        for (const auto& [second, counts] : data.load.Seconds(channel)) {
            // With each at 3, the seconds 6, 7 and 8 after the first all fall on point 2, which
            // keeps the highest share of the three. An average would hide a short burst.
            auto& busiest = share[static_cast<std::size_t>((second - *first) / each)];
            busiest = std::max(busiest, data.load.Share(counts) * 100.0);
            // The channels are summed per second before a maximum is taken. Adding each channel's
            // own maximum could join two different seconds: 10 frames in one and 8 in the next
            // would show as 18 in a single second.
            both[second].first += counts.frames;
            both[second].second += counts.errors;
        }
    }
    for (const auto& [second, counts] : both) {
        const auto point = static_cast<std::size_t>((second - *first) / each);
        frames[point] = std::max(frames[point], static_cast<double>(counts.first));
        errors[point] = std::max(errors[point], static_cast<double>(counts.second));
    }
    // The last second runs until last + 1, so the axis covers it whole.
    auto* xAxis = plotText::TimeAxis(
        static_cast<double>(*first), static_cast<double>(*last + 1),
        each > 1 ? QString("Time (s), the busiest of each %1 s").arg(each) : QString("Time (s)"));
    auto* loadAxis = new QValueAxis;
    loadAxis->setTitleText("Load (%)");
    loadAxis->setRange(0, 100);
    auto* countAxis = new QValueAxis;
    countAxis->setTitleText("Frames per second");
    countAxis->setLabelFormat("%.0f");
    const double busiest = *std::max_element(frames.begin(), frames.end());
    // A tenth of headroom over the highest count, and at least 1 so that the range is never empty.
    countAxis->setRange(0, std::max(1.0, busiest * 1.1));
    countAxis->applyNiceNumbers();
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(loadAxis, Qt::AlignLeft);
    chart->addAxis(countAxis, Qt::AlignRight);
    const auto add = [&](const std::vector<double>& values, const QString& name, const char* id,
                         QColor colour, QValueAxis* axis, Qt::PenStyle style) {
        auto* line = new QLineSeries;
        QList<QPointF> at;
        at.reserve(static_cast<qsizetype>(values.size()));
        for (std::size_t point = 0; point < values.size(); ++point) {
            // A point stands at the first second of its group: point 2 with each at 3 is at first
            // + 6.
            at.append({static_cast<double>(*first + static_cast<std::int64_t>(point) * each),
                       values[point]});
        }
        line->replace(at);
        line->setName(name);
        line->setObjectName(id);
        QPen pen(colour);
        pen.setWidth(2);
        pen.setStyle(style);
        line->setPen(pen);
        chart->addSeries(line);
        // An axis can be attached only once both it and the series belong to the chart, hence the
        // order: axes added above, then the series, then the attaching.
        line->attachAxis(xAxis);
        line->attachAxis(axis);
    };
    const char* ids[2] = {"load1", "load2"};
    const QColor colours[2] = {QColor(30, 90, 200), QColor(230, 120, 0)};
    for (int channel = 0; channel < 2; ++channel) {
        // A channel that has no seconds gets no line, rather than a flat one at zero that would
        // read as an idle channel.
        if (!data.load.Seconds(channel).empty()) {
            add(shares[channel], QString("Channel %1 load (%)").arg(channel + 1), ids[channel],
                colours[channel], loadAxis, Qt::SolidLine);
        }
    }
    add(frames, "Frames per second", "frames", QColor(90, 90, 90), countAxis, Qt::DotLine);
    add(errors, "Errors per second", "errors", QColor(200, 0, 0), countAxis, Qt::SolidLine);
    View().Show(std::move(chart));
}

std::optional<PlotHit> LineLoadTab::HitAt(QPointF position) const {
    QChart* chart = View().chart();
    // After Forget, or when there were no frames, the chart has no series to map the position
    // with.
    if (load_ == nullptr || chart == nullptr || chart->series().isEmpty()) {
        return std::nullopt;
    }
    // The series share the time axis and only x is used, so the front one will do. Rounding down
    // gives the second that holds the position: 12.7 is in second 12.
    const auto second = static_cast<std::int64_t>(
        std::floor(chart->mapToValue(position, chart->series().front()).x()));
    QString text = QString("Second %1:").arg(second);
    bool any = false;
    for (int channel = 0; channel < 2; ++channel) {
        const auto& seconds = load_->Seconds(channel);
        const auto found = seconds.find(second);
        if (found == seconds.end()) {
            continue;
        }
        any = true;
        text += QString(" Channel %1 %2% (%3 frames, %4 errors)")
                    .arg(channel + 1)
                    .arg(load_->Share(found->second) * 100.0, 0, 'f', 2)
                    .arg(static_cast<qulonglong>(found->second.frames))
                    .arg(static_cast<qulonglong>(found->second.errors));
    }
    if (!any) {
        // A hit without a row still shows its text but leads nowhere when clicked.
        return PlotHit{text + " nothing on the line", std::nullopt};
    }
    // The row is looked up from the start of the second, so the click lands on the first frame in
    // it, whichever channel sent it.
    return PlotHit{text, Rows().FirstRowAtOrAfter(static_cast<double>(second))};
}

void LineLoadTab::Forget() {
    load_ = nullptr;
    View().Show(std::make_unique<QChart>());
}

std::string LineLoadTab::Csv() const {
    return load_ != nullptr ? plotCsv::Load(*load_) : std::string();
}

}  // namespace korvane
