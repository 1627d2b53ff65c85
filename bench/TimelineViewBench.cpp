// The timeline in the window for a capture of ten million Modbus RTU records (about two days of
// polls): its feed taking the capture in as a window does, a step at a time (goal: no step over
// 50 ms), and the widget painting a 1920 x 300 view into an image at zooms from the whole capture
// down to a millisecond, beside the model's query for the same view alone (goal: at most 16 ms a
// paint, a frame of a 60 Hz display).
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <mutex>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "FrameRows.h"
#include "ModbusCapture.h"
#include "TimelineFeed.h"
#include "TimelineView.h"

namespace korvane {
namespace {

constexpr std::size_t kRecords = 10'000'000;
constexpr int kWidth = 1920;
constexpr int kHeight = 300;
const LineSettings kLine{19200, 8, 2, 0};

using Clock = std::chrono::steady_clock;

struct Fed {
    double seconds = 0;
    double longestStep = 0;
    int steps = 0;
};

// Steps the feed until it has taken everything in.
Fed Feed(TimelineFeed& feed) {
    Fed fed;
    const auto start = Clock::now();
    bool more = true;
    while (more) {
        const auto before = Clock::now();
        more = feed.Step();
        const std::chrono::duration<double> took = Clock::now() - before;
        fed.longestStep = std::max(fed.longestStep, took.count());
        ++fed.steps;
    }
    fed.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    return fed;
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    using namespace korvane;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::mutex lock;
    CKorvaneDoc doc(lock);
    bench::FillModbusCapture(doc, kRecords);
    FrameRows frames(doc);
    frames.SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
    TimelineFeed feed(doc, frames);
    const Fed records = Feed(feed);
    const Timeline& timeline = feed.Model();
    const std::size_t boxes = timeline.Lane(0).Size() + timeline.Lane(1).Size();

    std::printf("timeline view of %zu Modbus RTU records (%zu boxes)\n", doc.allRecords.size(),
                boxes);
    std::printf(
        "  the feed, records                  %7.3f s in %d steps, its longest %.1f ms (goal <= "
        "50 ms)\n",
        records.seconds, records.steps, records.longestStep * 1e3);

    TimelineView view;
    view.resize(kWidth, kHeight);
    view.SetTimeline(&timeline, feed.Origin());
    const auto extent = timeline.Extent();
    if (!extent) {
        return 1;
    }
    const std::int64_t second = timeline.Frequency();
    const TimelineLane& first = timeline.Lane(0);
    const std::int64_t middle = first.Box(first.Size() / 2).start;
    struct Zoom {
        const char* name;
        std::optional<std::int64_t> span;  // none: the whole capture
    };
    const Zoom zooms[] = {
        {"the whole capture", std::nullopt},
        {"an hour", 3600 * second},
        {"a minute", 60 * second},
        {"1 s", second},
        {"100 ms", second / 10},
        {"1 ms", second / 1000},
    };
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    TimelineColumns columns;
    double slowest = 0;
    std::printf("  a paint of %d x %d pixels (the best of 20; goal <= 16 ms):\n", kWidth, kHeight);
    for (const Zoom& zoom : zooms) {
        if (zoom.span) {
            view.SetView(middle - *zoom.span / 2, *zoom.span);
        } else {
            view.ShowWhole();
        }
        const std::int64_t t0 = view.ViewStart();
        const std::int64_t t1 = t0 + view.ViewSpan();
        const int plot = view.PlotArea().width();
        const double query =
            bench::BestSeconds(20, [&] { timeline.Columns(t0, t1, plot, columns); });
        const double paint = bench::BestSeconds(20, [&] {
            QPainter painter(&image);
            view.Paint(painter);
        });
        slowest = std::max(slowest, paint);
        std::size_t shown = 0;
        std::size_t summed = 0;
        for (const LaneColumns& lane : columns.lanes) {
            shown += lane.boxes.size();
            summed += lane.summaries.size();
        }
        std::printf(
            "    %-18s %8.3f ms  %6.2fx the model's query of %.3f ms  (%zu boxes, %zu columns "
            "summed)\n",
            zoom.name, paint * 1e3, paint / std::max(query, 1e-9), query * 1e3, shown, summed);
    }
    std::printf("  slowest paint %.3f ms (goal <= 16 ms)%s\n", slowest * 1e3,
                slowest <= 0.016 ? "" : "  SLOWER THAN THE GOAL");

    // The frames view's frames: read by the frames view first, then taken in by the feed.
    while (frames.Update(std::nullopt)) {
    }
    feed.SetBoxes(Timeline::Boxes::Frames);
    const Fed framed = Feed(feed);
    std::printf(
        "  the feed, %zu frames            %7.3f s in %d steps, its longest %.1f ms (goal <= 50 "
        "ms)\n",
        frames.TotalRowCount(), framed.seconds, framed.steps, framed.longestStep * 1e3);
    // Frames with their joins, a minute of them.
    view.SetTimeline(&feed.Model(), feed.Origin());
    view.SetView(middle - 30 * second, 60 * second);
    const double framesPaint = bench::BestSeconds(20, [&] {
        QPainter painter(&image);
        view.Paint(painter);
    });
    std::printf("  a paint of a minute of frames, requests joined to responses  %.3f ms\n",
                framesPaint * 1e3);
    slowest = std::max(slowest, framesPaint);
    const double longest = std::max(records.longestStep, framed.longestStep);
    std::printf("  longest step %.1f ms (goal <= 50 ms)%s\n", longest * 1e3,
                longest <= 0.050 ? "" : "  LONGER THAN THE GOAL");
    return 0;
}
