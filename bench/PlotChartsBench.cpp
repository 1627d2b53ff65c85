// The Statistics window's charts of a Modbus RTU capture of a million answered transactions:
// each plot's data read from the frames view's rows, drawn and rendered once offscreen at
// 1280x720 (Qt Charts, summarised to the chart's width), beside the plain statistics of the same
// rows (the window's table) in the same run. Goal: every plot shown within 0.5 s.
#include <QApplication>
#include <QComboBox>
#include <QImage>
#include <QPainter>
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "FrameRows.h"
#include "LineLoadTab.h"
#include "ModbusCapture.h"
#include "OverTimeTab.h"
#include "PlotFrames.h"
#include "PlotView.h"
#include "RegistersTab.h"
#include "ResponseTimesTab.h"
#include "TextColumns.h"

namespace {

using namespace korvane;

// Three polls make two answers: 1.5 million polls, 2.5 million records.
constexpr std::size_t kRecords = 2'500'000;
const LineSettings kLine{19200, 8, 2, 0};

// Draws `tab` from `data` and renders its chart into a 1280x720 picture.
template <typename Tab>
double DrawAndRender(Tab& tab, const PlotFrames& data) {
    return bench::BestSeconds(3, [&] {
        tab.Draw(data);
        QApplication::processEvents();  // the chart's layout
        QImage picture(1280, 720, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::white);
        QPainter painter(&picture);
        tab.View().render(&painter);
    });
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    std::mutex lock;
    CKorvaneDoc doc(lock);
    bench::FillModbusCapture(doc, kRecords);
    FrameRows rows(doc);
    rows.SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
    rows.SetTimeBudget(std::chrono::hours(1));
    while (rows.Update(std::nullopt)) {
    }

    std::string report;
    const double table = bench::BestSeconds(
        3, [&] { report = AlignColumns(rows.Statistics().Report(rows.Frequency())); });
    std::unique_ptr<PlotFrames> data;
    const double read = bench::BestSeconds(3, [&] {
        data = std::make_unique<PlotFrames>(rows, std::array<LineSettings, 2>{kLine, kLine});
    });
    std::size_t answered = 0;
    for (const auto& [key, points] : data->responseTimes.ByFunction()) {
        answered += points.size();
    }

    const auto shown = [](auto& tab) {
        tab.resize(1280, 760);
        tab.View().resize(1280, 720);
        tab.show();
        QApplication::processEvents();
    };
    ResponseTimesTab times(rows, nullptr);
    OverTimeTab overTime(rows, nullptr);
    LineLoadTab load(rows, nullptr);
    RegistersTab registers(rows, nullptr);
    shown(times);
    shown(overTime);
    shown(load);
    shown(registers);
    const double histogram = DrawAndRender(times, *data);
    times.Scale().setCurrentIndex(1);
    const double logarithmic = DrawAndRender(times, *data);
    const double band = DrawAndRender(overTime, *data);
    const double seconds = DrawAndRender(load, *data);
    const double values = DrawAndRender(registers, *data);

    std::printf(
        "charts of %zu answered Modbus RTU transactions (%zu frames), 1280x720, each the "
        "best of 3 runs\n",
        answered, rows.RowCount());
    std::printf("  %-58s %7.3f s\n", "the statistics' table (baseline)", table);
    const auto line = [&](const char* what, double took, bool goal) {
        std::printf("  %-58s %7.3f s  %5.2fx the table%s\n", what, took, took / table,
                    goal ? (took <= 0.5 ? "  (goal <= 0.5 s)" : "  (goal <= 0.5 s)  SLOW") : "");
    };
    line("every plot's data read from the rows, in one pass", read, false);
    line("response times: histogram drawn and rendered", histogram, false);
    line("  shown: the data and the histogram", read + histogram, true);
    line("  shown: the data and the logarithmic histogram", read + logarithmic, true);
    line("over time: a band per pixel column drawn and rendered", band, false);
    line("  shown: the data and the band", read + band, true);
    line("line load: drawn and rendered", seconds, false);
    line("  shown: the data and the load", read + seconds, true);
    line("registers: unit 1's register 0 read, drawn and rendered", values, false);
    line("  shown: the data and the register", read + values, true);
    return answered == 1'000'000 ? 0 : 1;
}
