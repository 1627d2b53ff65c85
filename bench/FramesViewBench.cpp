// The frames view: the time until a Modbus RTU capture of one million records is fully shown
// (offscreen) and the longest pause of the event loop meanwhile, beside the same frames read
// without a window in the same run; and a live capture at full speed decoded as it comes.
#include <QApplication>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "EventLoopProbe.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "ModbusCapture.h"

namespace {

using namespace korvane;

constexpr std::size_t kRecords = 1'000'000;
constexpr double kLiveRecordsPerSecond = 250'000;  // what bench_capture reads from a pty here

const LineSettings kLine{19200, 8, 2, 0};

struct FillFigures {
    double headless = 0;  // seconds, the frames read without a window
    double shown = 0;     // seconds until the view shows every frame
    double pause = 0;     // ms
    std::size_t frames = 0;
};

struct LiveFigures {
    std::size_t captured = 0;
    std::size_t behind = 0;  // records not read when the capture stopped
    double pause = 0;        // ms
    double caughtUp = 0;     // seconds from the capture's stop until every record was read
    std::size_t frames = 0;
};

FillFigures Fill(int argc, char** argv) {
    QApplication app(argc, argv);
    std::mutex lock;
    CKorvaneDoc doc(lock);
    bench::FillModbusCapture(doc, kRecords);
    FillFigures figures;
    figures.headless = bench::BestSeconds(1, [&] {
        FrameRows rows(doc);
        rows.SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
        rows.SetTimeBudget(std::chrono::hours(1));
        while (rows.Update(std::nullopt)) {
        }
    });
    FramesListView view(doc);
    view.Rows().SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
    view.resize(1200, 800);
    bench::EventLoopProbe probe;
    probe.Start([&view] { return !view.Rows().IsBehind() && view.Rows().RowCount() > 0; });
    view.show();  // starts following the capture
    QApplication::exec();
    figures.shown = probe.ElapsedSeconds();
    figures.pause = probe.LongestPauseMs();
    figures.frames = view.Rows().RowCount();
    return figures;
}

// A thread appends Modbus polls as fast as a pty delivers records here, for two seconds, stamped
// with the steady clock, while the frames view follows them as the window does.
LiveFigures Live(int argc, char** argv) {
    QApplication app(argc, argv);
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.counterFrequency = 1'000'000'000;
    const auto origin = std::chrono::steady_clock::now();
    const auto now = [origin] {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now() - origin)
            .count();
    };
    FramesListView view(doc);
    view.Rows().SetChannels({FrameSplitter::Port{1, kLine}, FrameSplitter::Port{2, kLine}});
    std::atomic<bool> capturing{true};
    view.SetLiveProbe([&]() -> std::optional<std::int64_t> {
        return capturing ? std::optional<std::int64_t>(now()) : std::nullopt;
    });
    view.resize(1200, 800);
    view.show();
    std::atomic<std::size_t> captured{0};
    std::thread capture([&] {
        std::size_t poll = 0;
        while (capturing) {
            const auto due =
                static_cast<std::size_t>(static_cast<double>(now()) / 1e9 * kLiveRecordsPerSecond);
            if (captured >= due) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            // Each poll's records stamped now and just after: the line runs as fast as it can.
            (void)bench::AddModbusPoll(poll++, now(), [&](std::unique_ptr<CKovBloc> record) {
                record->startTicks = now();
                doc.AddCapturedRecord(std::move(record));
                ++captured;
            });
        }
    });
    LiveFigures figures;
    bench::EventLoopProbe probe;
    QTimer::singleShot(2000, [&] {
        capturing = false;
        QApplication::quit();
    });
    probe.Start();
    QApplication::exec();
    capture.join();
    figures.captured = captured;
    figures.pause = probe.LongestPauseMs();
    figures.behind = 0;
    {
        const std::lock_guard guard(doc.documentLock);
        figures.behind = doc.allRecords.size();
    }
    figures.behind -= std::min(figures.behind, view.Rows().RecordsRead());
    // The records the view had not read when the capture stopped, read at every free moment.
    bench::EventLoopProbe rest;
    rest.Start([&view] { return !view.Refresh(); });
    QApplication::exec();
    figures.caughtUp = rest.ElapsedSeconds();
    figures.frames = view.Rows().RowCount();
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const FillFigures fill = bench::InFreshProcess<FillFigures>([&] { return Fill(argc, argv); });
    const LiveFigures live = bench::InFreshProcess<LiveFigures>([&] { return Live(argc, argv); });
    std::printf(
        "frames view: %zu Modbus RTU records fully shown in %.2f s (%zu frames; goal <= 1 s), "
        "longest event-loop pause %.1f ms (goal <= 50) | the frames read without a window %.2f s "
        "| view/alone %.2f\n",
        kRecords, fill.shown, fill.frames, fill.pause, fill.headless, fill.shown / fill.headless);
    std::printf(
        "frames view, live capture at full speed for 2 s: %zu records captured, %zu not read by "
        "the view when it stopped, all read %.2f s later (%zu frames), longest event-loop pause "
        "%.1f ms (goal <= 50)\n",
        live.captured, live.behind, live.caughtUp, live.frames, live.pause);
    return 0;
}
