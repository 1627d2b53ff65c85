// The timeline on screen, on a timeline made by hand: where its boxes are drawn, what a click at
// a box's pixel tells, how the wheel zooms about the mouse and a drag pans.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHelpEvent>
#include <QImage>
#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>
#include <optional>

#include "CommBits.h"
#include "TestRecords.h"
#include "TimelineView.h"

namespace korvane {
namespace {

using test::Hex;

// 10000 bit/s, 8 data bits, no parity, one stop bit: a character takes exactly 1 ms.
const LineSettings kLine{10000, 8, 0, 0};
constexpr int kPlotWidth = 1000;

class TimelineViewTest : public testing::Test {
  protected:
    TimelineViewTest() {
        // Lane 0 (COM1): record 0, 4 bytes at 0.1 s; record 2, 2 bytes at 0.2 s, with a framing
        // error; record 3, one byte at 2 s. Lane 1 (COM2): record 1, 8 bytes at 0.11 s.
        Add(0, 1, 100'000, "01 02 03 04");
        Add(1, 2, 110'000, "05 06 07 08 09 0A 0B 0C");
        Add(2, 1, 200'000, "0D 0E", lineError::kFrame);
        Add(3, 1, 2'000'000, "0F");
        view.SetTimeline(&timeline, 0);
        view.resize(view.PlotArea().left() + kPlotWidth, 240);
        // 250 ticks (microseconds) a pixel.
        view.SetView(0, 250 * kPlotWidth);
    }
    void Add(std::uint64_t number, std::int32_t port, std::int64_t micros, const char* hex,
             std::uint32_t errors = 0) {
        auto record = test::MakeRecord(port, event::kRxChar, Hex(hex), micros);
        record->errorMask = errors;
        timeline.AddRecord(number, *record);
    }
    [[nodiscard]] QPoint At(int lane, int x) const {
        return {view.PlotArea().left() + x, view.LaneArea(lane).center().y()};
    }
    void Wheel(int x, int delta) {
        const QPointF at(view.PlotArea().left() + x, view.LaneArea(0).center().y());
        QWheelEvent event(at, view.mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&view, &event);
    }

    Timeline timeline{
        {PlannedPort{1, kLine}, PlannedPort{2, kLine}}, 1'000'000, Timeline::Boxes::Records};
    TimelineView view;
};

// A click at a box's pixel tells its record; a click where no box is within a pixel tells of
// none.
TEST_F(TimelineViewTest, AClickAtABoxsPixelTellsItsItem) {
    struct Case {
        int lane;
        int x;  // pixels into the plot: 250 ticks each
        std::optional<std::uint64_t> item;
    };
    const Case cases[] = {
        {0, 400, 0},             // record 0 from 100 000 to 104 000: pixels 400 to 416
        {0, 415, 0},             //
        {0, 416, 0},             // the pixel just past its end still finds it
        {0, 430, std::nullopt},  // between boxes
        {1, 450, 1},             // record 1: pixels 440 to 472
        {1, 408, std::nullopt},  // record 0's time on the other lane
        {0, 803, 2},             // record 2: pixels 800 to 808
        {0, 999, std::nullopt},
    };
    QSignalSpy clicked(&view, &TimelineView::BoxClicked);
    for (const Case& c : cases) {
        clicked.clear();
        QTest::mouseClick(&view, Qt::LeftButton, Qt::NoModifier, At(c.lane, c.x));
        if (!c.item) {
            EXPECT_EQ(clicked.count(), 0) << "lane " << c.lane << " x " << c.x;
            continue;
        }
        ASSERT_EQ(clicked.count(), 1) << "lane " << c.lane << " x " << c.x;
        EXPECT_EQ(clicked[0][0].toInt(), c.lane);
        EXPECT_EQ(clicked[0][1].value<std::uint64_t>(), *c.item) << "x " << c.x;
    }
}

// A drag pans by the ticks its pixels are worth and tells of no box.
TEST_F(TimelineViewTest, ADragPansAndIsNoClick) {
    QSignalSpy clicked(&view, &TimelineView::BoxClicked);
    QTest::mousePress(&view, Qt::LeftButton, Qt::NoModifier, At(0, 408));
    QMouseEvent move(QEvent::MouseMove, At(0, 458), view.mapToGlobal(At(0, 458)), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(&view, &move);
    QTest::mouseRelease(&view, Qt::LeftButton, Qt::NoModifier, At(0, 458));
    EXPECT_EQ(clicked.count(), 0);
    EXPECT_EQ(view.ViewStart(), -50 * 250);  // 50 pixels to the right: earlier times
    EXPECT_EQ(view.ViewSpan(), 250'000);
}

// The wheel zooms about the mouse: the time under it stays under it, each notch in 0.8 times
// the span, from twice the whole capture down to one byte across the view.
TEST_F(TimelineViewTest, TheWheelZoomsAboutTheMouseWithinTheZoomsRange) {
    // The whole capture: 100 000 to 2 001 000, 1 901 000 ticks and a 25th of that beside.
    constexpr std::int64_t kWidest = 2 * (1'901'000 + 76'040);
    constexpr std::int64_t kClosest = 1000;  // a byte's 1000 ticks
    struct Case {
        int x;
        int delta;
        std::int64_t span;
    };
    const Case cases[] = {
        {400, 120, 200'000},       {10, -120, 312'500},       {990, 240, 160'000},
        {500, 120 * 40, kClosest}, {100, -120 * 40, kWidest},
    };
    for (const Case& c : cases) {
        view.SetView(0, 250'000);
        const std::int64_t under = view.TicksAt(view.PlotArea().left() + c.x);
        Wheel(c.x, c.delta);
        EXPECT_EQ(view.ViewSpan(), c.span) << "x " << c.x << " delta " << c.delta;
        // Within a pixel's worth.
        const std::int64_t after = view.TicksAt(view.PlotArea().left() + c.x);
        EXPECT_LE(std::abs(after - under), c.span / kPlotWidth + 1) << "x " << c.x;
    }
    // A double-click or Home shows the whole capture again, in the middle.
    const std::int64_t wholeStart = 100'000 - 76'040 / 2;
    Wheel(300, 120);
    QTest::mouseDClick(&view, Qt::LeftButton, Qt::NoModifier, At(0, 300));
    EXPECT_EQ(view.ViewStart(), wholeStart);
    EXPECT_EQ(view.ViewSpan(), kWidest / 2);
    Wheel(300, 120);
    QTest::keyClick(&view, Qt::Key_Home);
    EXPECT_EQ(view.ViewStart(), wholeStart);
    EXPECT_EQ(view.ViewSpan(), kWidest / 2);
}

// Hovering over a box tells its row, port, time since the capture's first record, bytes and
// status.
TEST_F(TimelineViewTest, HoveringOverABoxTellsWhatItIs) {
    view.SetRowOf([](std::uint64_t item) -> std::optional<std::size_t> {
        if (item == 1) {
            return std::nullopt;  // hidden by a filter
        }
        return item * 10;
    });
    struct Case {
        int lane;
        int x;
        const char* text;
    };
    const Case cases[] = {
        {0, 405, "Row 1, COM1\n0.100000 s\n4 bytes\nsound"},
        {1, 450, "Record 2 (not shown), COM2\n0.110000 s\n8 bytes\nsound"},
        {0, 803, "Row 21, COM1\n0.200000 s\n2 bytes\nline error"},
    };
    view.show();
    for (const Case& c : cases) {
        QHelpEvent help(QEvent::ToolTip, At(c.lane, c.x), view.mapToGlobal(At(c.lane, c.x)));
        QApplication::sendEvent(&view, &help);
        EXPECT_EQ(QToolTip::text().toStdString(), c.text) << "x " << c.x;
    }
}

// Each box is drawn where its time is, in its category's colour; the lane between boxes in the
// lane's own.
TEST_F(TimelineViewTest, BoxesAreDrawnAtTheirTimesInTheirCategorysColour) {
    QImage image(view.size(), QImage::Format_RGB32);
    QPainter painter(&image);
    view.Paint(painter);
    painter.end();
    const QRgb sound = 0x4caf6a;
    const QRgb lineError = 0x8b1a1a;
    const QRgb lane = 0xeef1f4;
    struct Case {
        int lane;
        int x;
        QRgb colour;
    };
    const Case cases[] = {
        {0, 402, sound}, {0, 430, lane}, {1, 456, sound}, {1, 402, lane}, {0, 804, lineError},
    };
    for (const Case& c : cases) {
        // Near the bottom of the lane, below any byte's value.
        const QPoint at(view.PlotArea().left() + c.x, view.LaneArea(c.lane).bottom() - 2);
        EXPECT_EQ(image.pixel(at) & 0xffffff, c.colour) << "lane " << c.lane << " x " << c.x;
    }
}

}  // namespace
}  // namespace korvane
