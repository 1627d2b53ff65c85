/*
 * Plots one register's value over the capture and tells which reading lies under the pointer. A
 * change of any control asks for a redraw, and Draw then builds a fresh RegisterValues from the
 * frame rows, thins its readings to the width of the plot and hands a new chart to the view. The
 * readings stay in values_ after drawing, so that HitAt and Csv work from the full set rather than
 * from the thinned points. HitAt also relies on the value line being the chart's first series, and
 * on origin_ and frequency_ being those the chart was drawn with.
 */
#include "RegistersTab.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "FrameRows.h"
#include "PlotCsv.h"
#include "PlotFrames.h"
#include "PlotText.h"
#include "PlotView.h"

namespace korvane {

RegistersTab::RegistersTab(const FrameRows& rows, QWidget* parent)
    : PlotTab(rows, parent),
      unit_(new QComboBox(this)),
      table_(new QComboBox(this)),
      address_(new QSpinBox(this)),
      format_(new QComboBox(this)),
      order_(new QComboBox(this)) {
    // Draw goes by position here: index 1 is the input table, anything else the holding one. The
    // word orders below are read the same way, so items must not be reordered without changing
    // Draw.
    table_->addItem("Holding registers");
    table_->addItem("Input registers");
    address_->setRange(0, 65535);
    const struct {
        const char* name;
        RegisterFormat format;
    } formats[] = {{"u16", RegisterFormat::Unsigned16},
                   {"s16", RegisterFormat::Signed16},
                   {"u32", RegisterFormat::Unsigned32},
                   {"s32", RegisterFormat::Signed32},
                   {"float", RegisterFormat::Float32}};
    for (const auto& format : formats) {
        // The format travels as the item's data, so Draw does not depend on the order of this
        // list.
        format_->addItem(format.name, static_cast<int>(format.format));
    }
    order_->addItem("High word first");
    order_->addItem("Low word first");
    Controls().addWidget(new QLabel("Unit:", this));
    Controls().addWidget(unit_);
    Controls().addWidget(table_);
    Controls().addWidget(new QLabel("Register:", this));
    Controls().addWidget(address_);
    Controls().addWidget(new QLabel("As:", this));
    Controls().addWidget(format_);
    Controls().addWidget(order_);
    Controls().addStretch(1);
    // Connected only after the boxes are filled: the first item added to an empty box changes its
    // current index and would ask for a redraw from within the constructor.
    for (QComboBox* choice : {unit_, table_, format_, order_}) {
        connect(choice, &QComboBox::currentIndexChanged, this, [this] { Redraw(); });
    }
    connect(address_, &QSpinBox::valueChanged, this, [this] { Redraw(); });
    View().SetProbe([this](QPointF position) { return HitAt(position); });
}

void RegistersTab::Draw(const PlotFrames& data) {
    Keep(data);
    origin_ = data.origin;
    // A frequency of zero or less becomes 1, so the tick conversions here and in HitAt are never
    // given one.
    frequency_ = data.frequency > 0 ? data.frequency : 1;
    {
        const QVariant chosen = unit_->currentData();
        // Clearing and refilling the box changes its index, which would call Redraw in the middle
        // of this Draw. The block ends with the braces, so the user's own choices are heard again.
        const QSignalBlocker quiet(unit_);
        unit_->clear();
        for (const int unit : data.units) {
            unit_->addItem(QString::number(unit), unit);
        }
        // The unit is kept by number, not by position. With 5 chosen and the units now 1 and 9,
        // findData gives -1, which is raised to 0 and chooses unit 1.
        unit_->setCurrentIndex(std::max(0, unit_->findData(chosen)));
    }
    order_->setEnabled(RegisterCount(static_cast<RegisterFormat>(format_->currentData().toInt())) ==
                       2);
    // Dropped before the early return below, so that without units HitAt and Csv find no values of
    // an earlier drawing.
    values_.reset();
    auto chart = std::make_unique<QChart>();
    chart->legend()->hide();
    if (unit_->count() == 0) {
        chart->setTitle("No Modbus units");
        View().Show(std::move(chart));
        return;
    }
    values_.emplace(static_cast<std::uint8_t>(unit_->currentData().toInt()),
                    table_->currentIndex() == 1 ? RegisterTable::Input : RegisterTable::Holding,
                    static_cast<std::uint16_t>(address_->value()),
                    static_cast<RegisterFormat>(format_->currentData().toInt()),
                    order_->currentIndex() == 1 ? WordOrder::LowFirst : WordOrder::HighFirst);
    for (std::size_t row = 0; row < data.rowCount && row < Rows().RowCount(); ++row) {
        values_->Add(Rows().Row(row));
    }
    const std::vector<RegisterReading>& readings = values_->Readings();
    chart->setTitle(
        QString("Unit %1, %2 register %3 as %4: %5 values")
            .arg(unit_->currentText(), table_->currentIndex() == 1 ? "input" : "holding")
            .arg(address_->value())
            .arg(format_->currentText())
            .arg(static_cast<qulonglong>(readings.size())));
    // The code below takes the first and last reading, so an empty list has to leave here, with
    // just the title shown.
    if (readings.empty()) {
        View().Show(std::move(chart));
        return;
    }
    const auto seconds = [&](std::int64_t ticks) {
        return plotText::Seconds(ticks, origin_, frequency_);
    };
    // A point per value while there are at most two a column; past that each column's least and
    // most, in the order they came.
    const auto width = static_cast<std::size_t>(View().PlotColumns());
    QList<QPointF> at;
    double least = INFINITY;
    double most = -INFINITY;
    const auto note = [&](double value) {
        if (std::isfinite(value)) {
            least = std::min(least, value);
            most = std::max(most, value);
        }
    };
    // With 800 columns, up to 1600 readings are drawn one by one. Those that are not finite get no
    // point, yet still count towards the limit.
    if (readings.size() <= width * 2) {
        for (const RegisterReading& reading : readings) {
            if (std::isfinite(reading.value)) {
                at.append({seconds(reading.ticks), reading.value});
            }
            note(reading.value);
        }
    } else {
        const std::int64_t from = readings.front().ticks;
        const double span = static_cast<double>(readings.back().ticks - from);
        std::size_t first = 0;
        while (first < readings.size()) {
            // Time is scaled to columns 0 to width - 1: with 801 columns and a span of 1000 ticks,
            // a reading 250 ticks in falls in column 200. The grouping takes neighbours only, so
            // it needs the readings in order of time.
            const auto column =
                static_cast<std::size_t>(static_cast<double>(readings[first].ticks - from) / span *
                                         static_cast<double>(width - 1));
            std::size_t end = first;
            const RegisterReading* low = nullptr;
            const RegisterReading* high = nullptr;
            while (end < readings.size() &&
                   static_cast<std::size_t>(static_cast<double>(readings[end].ticks - from) / span *
                                            static_cast<double>(width - 1)) == column) {
                const RegisterReading& reading = readings[end++];
                if (!std::isfinite(reading.value)) {
                    continue;
                }
                if (low == nullptr || reading.value < low->value) {
                    low = &reading;
                }
                if (high == nullptr || reading.value > high->value) {
                    high = &reading;
                }
            }
            // The first finite reading sets both low and high, so testing one is enough; a column
            // without any adds no point. For 5, 9, 2 in a column, low is the 2 and high the 9
            // before it, so 9 is added first and the line never runs back in time.
            if (low != nullptr) {
                const RegisterReading* earlier = low->ticks <= high->ticks ? low : high;
                const RegisterReading* later = earlier == low ? high : low;
                at.append({seconds(earlier->ticks), earlier->value});
                if (later != earlier) {
                    at.append({seconds(later->ticks), later->value});
                }
                note(low->value);
                note(high->value);
            }
            first = end;
        }
    }
    auto* line = new QLineSeries;
    line->replace(at);
    line->setObjectName("values");
    QPen pen(QColor(30, 90, 200));
    pen.setWidth(2);
    line->setPen(pen);
    // Added before the dots, because HitAt takes the chart's first series to map positions.
    chart->addSeries(line);
    auto* xAxis = plotText::TimeAxis(seconds(readings.front().ticks),
                                     seconds(readings.back().ticks), "Time (s)");
    auto* yAxis = new QValueAxis;
    yAxis->setTitleText("Value");
    // Still infinite when no reading was finite; the axis then needs some range of its own.
    if (!std::isfinite(least)) {
        least = 0;
        most = 1;
    }
    // Values from 10 to 30 get a margin of 1 and a range of 9 to 31. A constant 7 has no spread,
    // so it gets 6 to 8 instead of an empty range.
    const double margin = most > least ? (most - least) * 0.05 : 1.0;
    yAxis->setRange(least - margin, most + margin);
    yAxis->applyNiceNumbers();
    yAxis->setLabelFormat("%.7g");
    chart->addAxis(xAxis, Qt::AlignBottom);
    chart->addAxis(yAxis, Qt::AlignLeft);
    line->attachAxis(xAxis);
    line->attachAxis(yAxis);
    // Dots are drawn only while points are sparse, at most 200 for 800 columns, which also makes a
    // single value visible where a line has nothing to join.
    if (at.size() <= static_cast<qsizetype>(width / 4)) {
        auto* dots = new QScatterSeries;
        dots->replace(at);
        dots->setMarkerSize(6);
        dots->setColor(QColor(30, 90, 200));
        dots->setBorderColor(Qt::transparent);
        chart->addSeries(dots);
        dots->attachAxis(xAxis);
        dots->attachAxis(yAxis);
    }
    View().Show(std::move(chart));
}

std::optional<PlotHit> RegistersTab::HitAt(QPointF position) const {
    QChart* chart = View().chart();
    // After Forget the chart has no series, and mapping needs one.
    if (!values_ || values_->Readings().empty() || chart == nullptr || chart->series().isEmpty()) {
        return std::nullopt;
    }
    QAbstractSeries* line = chart->series().front();
    // The nearest value among those within a few pixels' time of the pointer.
    const std::vector<RegisterReading>& readings = values_->Readings();
    const auto time = [&](double pixels) {
        return chart->mapToValue(position + QPointF(pixels, 0), line).x();
    };
    const auto before = [&](const RegisterReading& reading, double at) {
        return plotText::Seconds(reading.ticks, origin_, frequency_) < at;
    };
    // The binary searches narrow the readings to those from five pixels left of the pointer to
    // just short of five pixels right of it. They need the readings in order of time.
    const auto begin = std::lower_bound(readings.begin(), readings.end(), time(-5), before);
    const auto end = std::lower_bound(begin, readings.end(), time(5), before);
    const RegisterReading* nearest = nullptr;
    double distance = INFINITY;
    constexpr std::ptrdiff_t kMostLooked = 100'000;
    // Bounds the work for one pointer move when very many readings share these few pixels: those
    // past the first 100,000 are not looked at.
    for (auto it = begin; it != end && it - begin < kMostLooked; ++it) {
        // Distance is taken in pixels, squared, so that time and value weigh alike. Height has no
        // limit, so a value far above the pointer can still be the nearest. A reading that is not
        // finite is measured as if it lay at zero and can be found too.
        const QPointF away =
            chart->mapToPosition({plotText::Seconds(it->ticks, origin_, frequency_),
                                  std::isfinite(it->value) ? it->value : 0.0},
                                 line) -
            position;
        if (const double d = QPointF::dotProduct(away, away); d < distance) {
            distance = d;
            nearest = &*it;
        }
    }
    if (nearest == nullptr) {
        return std::nullopt;
    }
    return PlotHit{
        QString("%1 s: %2")
            .arg(plotText::Seconds(nearest->ticks, origin_, frequency_), 0, 'f', 6)
            .arg(QString::fromStdString(RegisterValueText(nearest->value, values_->Format()))),
        Rows().RowOfFrame(nearest->ticks, nearest->record)};
}

// Without values and series, HitAt answers none and Csv gives an empty text until the next Draw.
void RegistersTab::Forget() {
    values_.reset();
    View().Show(std::make_unique<QChart>());
}

std::string RegistersTab::Csv() const {
    return values_ ? plotCsv::Registers(*values_, origin_, frequency_) : std::string();
}

}  // namespace korvane
