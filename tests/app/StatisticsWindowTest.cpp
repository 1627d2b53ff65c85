// View > Statistics's window on a hand-made Modbus capture: the table and the plots show the
// values counted by hand, a click on a point selects its frame's row, and each plot exports as
// PNG, SVG and CSV, written whole or not at all.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <QAbstractSeries>
#include <QAreaSeries>
#include <QChart>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScatterSeries>
#include <QSpinBox>
#include <QTabWidget>
#include <QTest>
#include <QThread>
#include <QXmlStreamReader>
#include <csignal>

#include "AppTestSupport.h"
#include "CKorvaneApp.h"
#include "CMainFrame.h"
#include "CommBits.h"
#include "FileImage.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "FunctionChoice.h"
#include "LineLoadTab.h"
#include "OverTimeTab.h"
#include "PlotView.h"
#include "RegistersTab.h"
#include "ResponseTimesTab.h"
#include "StatisticsWindow.h"
#include "TestRecords.h"

namespace korvane {
namespace {

constexpr int kStatistics = 32800;
constexpr int kAsciiMode = 32776;

// 9600 bit/s, 8N1, on a counter of 9.6 MHz: a bit takes 1000 ticks, a character 10000, a
// millisecond 9600.
constexpr std::int64_t kFrequency = 9'600'000;
constexpr std::int64_t kCharacter = 10'000;
constexpr std::int64_t kMillisecond = 9'600;
const LineSettings kLine{9600, 8, 0, 0};
constexpr std::int64_t kOrigin = 200'000;  // the first record's stamp

// Exchange k: COM1 asks unit 1 for holding registers 0 and 1; COM2 answers after
// kAnswers[k].ms, register 0 holding 10, 20, 30, 40 and 0xFFF6, register 1 holding 1.
struct Answer {
    std::int64_t ms;
    const char* response;
};
const Answer kAnswers[] = {{2, "01 03 04 00 0A 00 01 1B F1"},
                           {4, "01 03 04 00 14 00 01 7B F7"},
                           {4, "01 03 04 00 1E 00 01 5B F5"},
                           {6, "01 03 04 00 28 00 01 BB FB"},
                           {20, "01 03 04 FF F6 00 01 EB D5"}};

// A limit on the size of the files this process writes: a write past it fails (EFBIG).
class FileSizeLimit {
  public:
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &before_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = before_;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &before_);
        std::signal(SIGXFSZ, previous_);
    }
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

  private:
    rlimit before_{};
    void (*previous_)(int) = nullptr;
};

class StatisticsWindowTest : public testing::Test {
  protected:
    StatisticsWindowTest() {
        frame.resize(1200, 600);
        for (int channel = 0; channel < 2; ++channel) {
            app.Core().SetLineSettings(channel, kLine);
        }
        emit app.StatesChanged();
        app.Document().counterFrequency = kFrequency;
    }
    void Capture(std::int32_t port, std::int64_t ticks, const char* hex) {
        app.Document().AddCapturedRecord(
            test::MakeRecord(port, event::kRxChar, test::Hex(hex), ticks));
    }
    // The records are stamped at their last byte: a request's 8 bytes begin 7 characters before
    // its stamp, and a response's 9 bytes 8 characters before its own. Times count from the
    // first record's stamp, the first request's: it began 70000 ticks before. Each later
    // request begins 100000 ticks into its second, k.
    void CaptureExchanges() {
        std::int64_t second = 0;
        for (const Answer& answer : kAnswers) {
            const std::int64_t asked =
                kOrigin + (second == 0 ? 0 : second * kFrequency + 7 * kCharacter + 100'000);
            Capture(1, asked, "01 03 00 00 00 02 C4 0B");
            Capture(2, asked + answer.ms * kMillisecond + 8 * kCharacter, answer.response);
            ++second;
        }
    }
    StatisticsWindow& Open() {
        while (frame.Frames().Refresh()) {
        }
        frame.Action(kStatistics)->trigger();
        StatisticsWindow* window = frame.Statistics();
        EXPECT_NE(window, nullptr);
        window->resize(1000, 600);
        return *window;
    }
    // Shows tab `index` and lets its chart take its place.
    static PlotView& ShowTab(StatisticsWindow& window, int index) {
        window.Tabs().setCurrentIndex(index);
        auto& view = static_cast<PlotTab*>(window.Tabs().currentWidget())->View();
        Settle(view);
        return view;
    }
    static void Settle(PlotView& view) {
        for (int i = 0; i < 50 && (view.chart()->plotArea().width() < 10 ||
                                   !view.chart()->plotArea().isValid());
             ++i) {
            QApplication::processEvents();
        }
        QApplication::processEvents();
    }
    template <typename Series>
    static Series* Find(const PlotView& view, const char* name) {
        for (QAbstractSeries* series : view.chart()->series()) {
            if (series->objectName() == name) {
                return qobject_cast<Series*>(series);
            }
        }
        return nullptr;
    }
    // Where the value `at` of the chart's first series is, in the view's viewport.
    static QPoint Place(const PlotView& view, QPointF at) {
        QChart& chart = *view.chart();
        const QPointF inChart = chart.mapToPosition(at, chart.series().front());
        return view.mapFromScene(chart.mapToScene(inChart));
    }
    // The pointer rests at `at` of the view's viewport.
    static void Hover(PlotView& view, QPoint at) {
        QMouseEvent move(QEvent::MouseMove, at, view.viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(view.viewport(), &move);
    }
    // The row the frames view shows as current.
    std::optional<std::size_t> CurrentFrameRow() { return frame.Frames().CurrentRow(); }

    test::TempDir dir;
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    CMainFrame frame{app};
};

// One window beside the main one, raised again rather than opened twice; the table is the
// statistics' report; reopened, it reads the frames again.
TEST_F(StatisticsWindowTest, OneWindowOfATableAndFourPlotsThatReadsTheFramesWhenReopened) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    EXPECT_TRUE(window.isVisible());
    EXPECT_TRUE(window.isWindow());
    EXPECT_FALSE(window.isModal());
    const char* tabs[] = {"Table", "Response times", "Over time", "Line load", "Registers"};
    ASSERT_EQ(window.Tabs().count(), 5);
    for (int tab = 0; tab < 5; ++tab) {
        EXPECT_EQ(window.Tabs().tabText(tab), tabs[tab]);
    }
    EXPECT_EQ(window.windowTitle(), "Statistics of 10 frames");
    EXPECT_TRUE(window.Table().toPlainText().contains("Read Holding Registers"));

    QTest::keyClick(&window, Qt::Key_Escape);  // closes it, as it closed the dialog before
    EXPECT_FALSE(window.isVisible());
    Capture(1, 9 * kFrequency, "01 03 00 00 00 02 C4 0B");  // asked, never answered
    while (frame.Frames().Refresh()) {
    }
    frame.Action(kStatistics)->trigger();
    EXPECT_EQ(frame.Statistics(), &window);
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(window.windowTitle(), "Statistics of 11 frames");
}

// A capture without frames: each plot says it has nothing to draw, and exporting its data says
// there is nothing and writes no file.
TEST_F(StatisticsWindowTest, ACaptureWithoutFramesDrawsEmptyPlotsAndExportsNoData) {
    frame.show();
    StatisticsWindow& window = Open();
    const char* titles[] = {"No response times", "No response times", "No frames",
                            "No Modbus units"};
    for (int tab = 1; tab <= 4; ++tab) {
        PlotView& view = ShowTab(window, tab);
        EXPECT_EQ(view.chart()->title(), titles[tab - 1]) << tab;
        EXPECT_FALSE(view.HitAt(view.rect().center())) << tab;
        const std::filesystem::path csv = dir / ("empty" + std::to_string(tab) + ".csv");
        prompts.told.clear();
        const bool written = window.Export(PlotExport::Csv, QString::fromStdString(csv.string()));
        if (tab == 3) {
            // The load's table has its heading and no second.
            EXPECT_TRUE(written);
            const std::vector<std::uint8_t> text = test::ReadFile(csv);
            EXPECT_EQ(std::string(text.begin(), text.end()),
                      "Channel,Second,Load,Frames,Errors\r\n");
            continue;
        }
        EXPECT_FALSE(written) << tab;
        ASSERT_EQ(prompts.told.size(), 1u) << tab;
        EXPECT_TRUE(prompts.told[0].endsWith("nothing to export."))
            << prompts.told[0].toStdString();
        EXPECT_FALSE(std::filesystem::exists(csv)) << tab;
    }
}

// While shown, the window follows a capture that grows, without being asked; the plot shown is
// drawn again.
TEST_F(StatisticsWindowTest, WhileShownItFollowsAGrowingCapture) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    ShowTab(window, 2);
    const std::int64_t asked = 6 * kFrequency;
    Capture(1, asked, "01 03 00 00 00 02 C4 0B");
    Capture(2, asked + 3 * kMillisecond + 8 * kCharacter, "01 03 04 00 01 00 02 2A 32");
    const auto followed = [&] { return window.windowTitle() == "Statistics of 12 frames"; };
    for (int i = 0; i < 1000 && !followed(); ++i) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(5);
    }
    EXPECT_TRUE(followed()) << window.windowTitle().toStdString();
    EXPECT_EQ(window.OverTime().Points().size(), 6u);
}

// The histogram's bars count the times by hand (2, 4, 4, 6 and 20 ms) on either scale; the
// percentiles by nearest rank of five: the 3rd, the 5th, the 5th, and the most.
TEST_F(StatisticsWindowTest, TheHistogramCountsEachTimeInItsBinAndTellsThePercentiles) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    for (const int scale : {0, 1}) {
        SCOPED_TRACE(scale);
        window.ResponseTimes().Scale().setCurrentIndex(scale);
        PlotView& view = ShowTab(window, 1);
        EXPECT_EQ(window.ResponseTimes().Functions().currentText(), "All");
        const auto* bins = Find<QAreaSeries>(view, "bins");
        ASSERT_NE(bins, nullptr);
        // The bar over a time: the step of the outline whose bin holds it.
        const auto bar = [&](double ms) {
            const QList<QPointF> steps = bins->upperSeries()->points();
            for (qsizetype i = 1; i + 1 < steps.size(); i += 2) {
                if (steps[i].x() <= ms && ms < steps[i + 1].x()) {
                    return steps[i].y();
                }
            }
            return -1.0;
        };
        EXPECT_EQ(bar(2.0), 1.0);
        EXPECT_EQ(bar(4.0), 2.0);
        EXPECT_EQ(bar(6.0), 1.0);
        EXPECT_EQ(bar(20.0), 1.0);
        double total = 0;
        const QList<QPointF> steps = bins->upperSeries()->points();
        for (qsizetype i = 1; i + 1 < steps.size(); i += 2) {
            total += steps[i].y();
        }
        EXPECT_EQ(total, 5.0);
        const struct {
            const char* name;
            const char* legend;
        } ranks[] = {{"p50", "p50 4.000 ms"},
                     {"p95", "p95 20.000 ms"},
                     {"p99", "p99 20.000 ms"},
                     {"max", "max 20.000 ms"}};
        for (const auto& rank : ranks) {
            const auto* line = Find<QLineSeries>(view, rank.name);
            ASSERT_NE(line, nullptr) << rank.name;
            EXPECT_EQ(line->name(), rank.legend);
        }
        // Clicking the 6 ms bar goes to the request answered in 6 ms: exchange 3's, row 6.
        QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, Place(view, {6.0, 0.5}));
        EXPECT_TRUE(frame.ShowsFrames());
        EXPECT_EQ(CurrentFrameRow(), 6u);
        frame.Action(kAsciiMode)->trigger();
    }
    // One function alone: unit 1's reads are every time here.
    ASSERT_EQ(window.ResponseTimes().Functions().count(), 2);
    EXPECT_EQ(window.ResponseTimes().Functions().itemText(1), "Unit 1, Read Holding Registers");
}

// Few transactions: a point each, at its request's time; hovering one tells it, clicking it
// selects its request's row, in the Frames mode.
TEST_F(StatisticsWindowTest, OverTimeDrawsAPointPerTransactionAndAClickSelectsItsRequest) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    PlotView& view = ShowTab(window, 2);
    const auto* dots = Find<QScatterSeries>(view, "transactions");
    ASSERT_NE(dots, nullptr);
    // Each request's first byte: 70000 ticks before the origin, then k s + 100000 ticks.
    const QPointF expected[] = {{-70'000.0 / 9.6e6, 2.0},
                                {(9'600'000.0 + 100'000.0) / 9.6e6, 4.0},
                                {(19'200'000.0 + 100'000.0) / 9.6e6, 4.0},
                                {(28'800'000.0 + 100'000.0) / 9.6e6, 6.0},
                                {(38'400'000.0 + 100'000.0) / 9.6e6, 20.0}};
    ASSERT_EQ(dots->count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(dots->at(i).x(), expected[i].x()) << i;
        EXPECT_DOUBLE_EQ(dots->at(i).y(), expected[i].y()) << i;
    }
    EXPECT_FALSE(frame.ShowsFrames());
    const QPoint slow = Place(view, expected[4]);
    Hover(view, slow);
    EXPECT_EQ(view.Readout().text(), "4.010417 s: 20.000 ms");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, slow);
    EXPECT_TRUE(frame.ShowsFrames());
    EXPECT_EQ(CurrentFrameRow(), 8u);
    // Off every point nothing is told and nothing chosen.
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, Place(view, {2.0, 15.0}));
    EXPECT_EQ(CurrentFrameRow(), 8u);
}

// Many transactions: a band per pixel column from the least to the most time and a median line;
// unit 1 slows from 2 ms to 10 ms halfway, so the band rises; a click on the risen band goes to
// a slow request.
TEST_F(StatisticsWindowTest, ManyTransactionsMakeABandThatRisesWhereTheUnitSlowsDown) {
    constexpr int kExchanges = 4000;  // more than the chart has pixel columns
    for (int i = 0; i < kExchanges; ++i) {
        const std::int64_t asked = static_cast<std::int64_t>(i) * 100 * kMillisecond;
        const std::int64_t ms = i < kExchanges / 2 ? 2 : 10;
        Capture(1, asked, "01 03 00 00 00 02 C4 0B");
        Capture(2, asked + ms * kMillisecond + 8 * kCharacter, "01 03 04 00 01 00 02 2A 32");
    }
    frame.show();
    StatisticsWindow& window = Open();
    PlotView& view = ShowTab(window, 2);
    EXPECT_EQ(Find<QScatterSeries>(view, "transactions"), nullptr);
    const auto* band = Find<QAreaSeries>(view, "band");
    const auto* median = Find<QLineSeries>(view, "median");
    ASSERT_NE(band, nullptr);
    ASSERT_NE(median, nullptr);
    const QList<QPointF> tops = band->upperSeries()->points();
    const QList<QPointF> bottoms = band->lowerSeries()->points();
    ASSERT_GT(tops.size(), 100);
    EXPECT_LE(tops.size(), view.width());
    // The first and last columns: the slow-down lies in between.
    EXPECT_DOUBLE_EQ(tops.front().y(), 2.0);
    EXPECT_DOUBLE_EQ(bottoms.front().y(), 2.0);
    EXPECT_DOUBLE_EQ(median->points().front().y(), 2.0);
    EXPECT_DOUBLE_EQ(tops.back().y(), 10.0);
    EXPECT_DOUBLE_EQ(bottoms.back().y(), 10.0);
    EXPECT_DOUBLE_EQ(median->points().back().y(), 10.0);
    // The whole capture: 399.9 s of requests, their first bytes 7 characters before them.
    EXPECT_LT(tops.front().x(), 1.0);
    EXPECT_GT(tops.back().x(), 399.0);

    // Three quarters through: a request of the slow half (every other row a request).
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, Place(view, {300.0, 10.0}));
    ASSERT_TRUE(CurrentFrameRow());
    const std::size_t row = *CurrentFrameRow();
    EXPECT_EQ(row % 2, 0u);
    EXPECT_GE(row, static_cast<std::size_t>(kExchanges));
    EXPECT_EQ(frame.Frames().Rows().CellText(row, 7), "10.000");
}

// At 9600 bit/s 8N1 a character takes 10 bits: second 2 carries a request of 8 characters on
// Channel 1 (80/9600 = 0.8333 %) and a response of 9 on Channel 2 (90/9600 = 0.9375 %), two
// frames and no errors.
TEST_F(StatisticsWindowTest, TheLineLoadIsEachDirectionsShareOfItsCapacityPerSecond) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    PlotView& view = ShowTab(window, 3);
    const auto value = [&](const char* name, double second) {
        const auto* line = Find<QLineSeries>(view, name);
        EXPECT_NE(line, nullptr) << name;
        for (const QPointF& point : line != nullptr ? line->points() : QList<QPointF>()) {
            if (point.x() == second) {
                return point.y();
            }
        }
        return -1.0;
    };
    EXPECT_DOUBLE_EQ(value("load1", 2), 80.0 / 9600 * 100);
    EXPECT_DOUBLE_EQ(value("load2", 2), 90.0 / 9600 * 100);
    EXPECT_EQ(value("frames", 2), 2.0);
    EXPECT_EQ(value("errors", 2), 0.0);
    const QPoint second2 = Place(view, {2.5, 50.0});
    Hover(view, second2);
    EXPECT_EQ(view.Readout().text(),
              "Second 2: Channel 1 0.83% (1 frames, 0 errors) Channel 2 0.94% (1 frames, 0 "
              "errors)");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second2);
    EXPECT_EQ(CurrentFrameRow(), 4u);  // exchange 2's request
}

// Register 0 of unit 1 (with register 1, 0x0001, for 32 bits) in each format, and a click on a
// value selects the response that carried it.
TEST_F(StatisticsWindowTest, RegisterValuesInEachFormatAndAClickSelectsTheirResponse) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    const struct {
        int format;  // u16, s16, u32, s32, float
        int order;   // high word first, low word first
        double first;
        double last;
    } cases[] = {
        {0, 0, 10, 65526},
        {1, 0, 10, -10},
        {2, 0, 10 * 65536 + 1, 65526.0 * 65536 + 1},
        {2, 1, 65536 + 10, 65536 + 65526},
        {3, 0, 10 * 65536 + 1, -10 * 65536 + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.format << " " << c.order);
        window.Registers().Format().setCurrentIndex(c.format);
        window.Registers().Order().setCurrentIndex(c.order);
        PlotView& view = ShowTab(window, 4);
        EXPECT_EQ(window.Registers().Unit().currentText(), "1");
        const auto* values = Find<QLineSeries>(view, "values");
        ASSERT_NE(values, nullptr);
        ASSERT_EQ(values->count(), 5);
        EXPECT_EQ(values->at(0).y(), c.first);
        EXPECT_EQ(values->at(4).y(), c.last);
    }
    window.Registers().Format().setCurrentIndex(0);
    PlotView& view = ShowTab(window, 4);
    // Exchange 1's response began 4 ms after its request's last byte, at 1 s + 170000 ticks.
    const QPoint second = Place(view, {(9'600'000.0 + 170'000 + 4 * 9'600) / 9.6e6, 20.0});
    Hover(view, second);
    EXPECT_EQ(view.Readout().text(), "1.021708 s: 20");
    QTest::mouseClick(view.viewport(), Qt::LeftButton, {}, second);
    EXPECT_EQ(CurrentFrameRow(), 3u);
}

// Each plot exports as a PNG picture, an SVG document and its data as CSV.
TEST_F(StatisticsWindowTest, PlotsExportAsPngSvgAndTheirDataAsCsv) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    for (const int tab : {1, 2, 3, 4}) {
        SCOPED_TRACE(tab);
        const PlotView& view = ShowTab(window, tab);
        const std::filesystem::path png = dir / ("plot" + std::to_string(tab) + ".png");
        ASSERT_TRUE(window.Export(PlotExport::Png, QString::fromStdString(png.string())));
        const QImage picture(QString::fromStdString(png.string()));
        EXPECT_EQ(picture.size(), view.size());
        const std::filesystem::path svg = dir / ("plot" + std::to_string(tab) + ".svg");
        ASSERT_TRUE(window.Export(PlotExport::Svg, QString::fromStdString(svg.string())));
        const std::vector<std::uint8_t> bytes = test::ReadFile(svg);
        QXmlStreamReader xml(QByteArray(reinterpret_cast<const char*>(bytes.data()),
                                        static_cast<qsizetype>(bytes.size())));
        int elements = 0;
        QString root;
        while (!xml.atEnd()) {
            if (xml.readNext() == QXmlStreamReader::StartElement) {
                if (elements++ == 0) {
                    root = xml.name().toString();
                }
            }
        }
        EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();
        EXPECT_EQ(root, "svg");
        EXPECT_GT(elements, 10);
    }
    EXPECT_TRUE(prompts.told.empty());

    // The registers' CSV: each response's first byte (its time after the first request's stamp,
    // then k s + 170000 ticks + its time), in seconds to the nanosecond, its value and its
    // record.
    ShowTab(window, 4);
    const std::filesystem::path csv = dir / "registers.csv";
    ASSERT_TRUE(window.Export(PlotExport::Csv, QString::fromStdString(csv.string())));
    const std::vector<std::uint8_t> text = test::ReadFile(csv);
    EXPECT_EQ(std::string(text.begin(), text.end()),
              "Time s,Value,Record\r\n"
              "0.002000000,10,1\r\n"
              "1.021708333,20,3\r\n"
              "2.021708333,30,5\r\n"
              "3.023708333,40,7\r\n"
              "4.037708333,65526,9\r\n");
    // The load's: the first request's 8 characters lie 7 in second -1 and 1 in second 0 (which
    // counts its frame in -1); 80000 and 90000 ticks of 9.6 million a second.
    ShowTab(window, 3);
    const std::filesystem::path load = dir / "load.csv";
    ASSERT_TRUE(window.Export(PlotExport::Csv, QString::fromStdString(load.string())));
    const std::vector<std::uint8_t> loadText = test::ReadFile(load);
    EXPECT_EQ(std::string(loadText.begin(), loadText.end()),
              "Channel,Second,Load,Frames,Errors\r\n"
              "1,-1,0.007292,1,0\r\n1,0,0.001042,0,0\r\n1,1,0.008333,1,0\r\n1,2,0.008333,1,0\r\n"
              "1,3,0.008333,1,0\r\n1,4,0.008333,1,0\r\n"
              "2,0,0.009375,1,0\r\n2,1,0.009375,1,0\r\n2,2,0.009375,1,0\r\n"
              "2,3,0.009375,1,0\r\n2,4,0.009375,1,0\r\n");
}

// A file that cannot be written whole is said, naming it, and the file that was there stays as
// it was, whichever way the plot is exported.
TEST_F(StatisticsWindowTest, AFailedExportIsSaidAndLeavesTheFileThatWasThere) {
    CaptureExchanges();
    frame.show();
    StatisticsWindow& window = Open();
    ShowTab(window, 1);
    const std::vector<std::uint8_t> before = {'o', 'l', 'd', '\n'};
    for (const PlotExport how : {PlotExport::Png, PlotExport::Svg, PlotExport::Csv}) {
        const std::filesystem::path path = dir / "plot.out";
        test::WriteFile(path, before);
        prompts.told.clear();
        bool written = true;
        {
            const FileSizeLimit limit(8);  // every export is larger
            written = window.Export(how, QString::fromStdString(path.string()));
        }
        EXPECT_FALSE(written);
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_TRUE(prompts.told[0].startsWith(QString::fromStdString(path.string())))
            << prompts.told[0].toStdString();
        EXPECT_EQ(test::ReadFile(path), before);
    }
    // Into a folder that does not exist: nothing is made.
    const std::filesystem::path missing = dir / "no such folder" / "plot.png";
    EXPECT_FALSE(window.Export(PlotExport::Png, QString::fromStdString(missing.string())));
    EXPECT_FALSE(std::filesystem::exists(missing));
}

}  // namespace
}  // namespace korvane
