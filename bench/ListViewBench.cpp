// The time until a capture of one million records is fully shown in the list (offscreen), and the
// longest pause of the event loop meanwhile, beside the row model building the same rows without
// a window in the same run.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "EventLoopProbe.h"
#include "FindBar.h"
#include "HeadlessListControl.h"

namespace {

using namespace korvane;

constexpr std::size_t kRecords = 1'000'000;

void Fill(CKorvaneDoc& doc) {
    for (std::size_t i = 0; i < kRecords; ++i) {
        auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i) * 1000);
        record->port = 1 + static_cast<int>((i / 3) % 2);
        record->eventMask = event::kRxChar;
        const char* text = i % 4 == 3 ? "MEAS:VOLT? 1234\n" : "MEAS:VOLT? 1234 ";
        record->SetData(reinterpret_cast<const std::uint8_t*>(text), 16);
        doc.AddCapturedRecord(std::move(record));
    }
}

struct ReplayFigures {
    double headless = 0;  // seconds, the row model alone
    double shown = 0;     // seconds until the list is full
    double shownPause = 0;
    std::size_t shownRows = 0;
    double switched = 0;  // seconds until the list is full again after a mode switch
    double switchPause = 0;
    std::size_t switchedRows = 0;
    double found = 0;  // seconds until Find Next selected the match in the last row
    double findPause = 0;
    std::size_t foundRow = 0;
};

struct LiveFigures {
    std::size_t captured = 0;
    std::size_t waiting = 0;  // records not in the list when the capture stopped
    double pause = 0;
    std::size_t rows = 0;
    double residentPerRecord = 0;  // bytes: the document and the list together
};

ReplayFigures Replay(int argc, char** argv) {
    QApplication app(argc, argv);
    std::mutex lock;
    CKorvaneDoc doc(lock);
    Fill(doc);
    auto marked = std::make_unique<CKovBloc>(static_cast<std::int64_t>(kRecords) * 1000);
    marked->port = 2;
    marked->eventMask = event::kRxChar;
    marked->SetData(reinterpret_cast<const std::uint8_t*>("\x7E\x42\x01"), 3);
    doc.AddCapturedRecord(std::move(marked));  // the one row Find looks for
    ReplayFigures figures;

    // Baseline: the same replay without a window.
    figures.headless = bench::BestSeconds(1, [&] {
        HeadlessListControl list;
        CKorvaneView rows(doc, list);
        rows.RebuildDisplay();
        while (rows.IsReplaying()) {
            rows.OnTimer(CKorvaneView::kReplayTimer);
        }
    });

    CaptureListView view(doc);
    view.resize(1200, 800);
    view.show();
    QApplication::processEvents();
    bench::EventLoopProbe probe;
    const auto replayed = [&view] { return !view.Rows().IsReplaying(); };
    probe.Start(replayed);
    view.Rows().RebuildDisplay();  // queues the capture at once: part of the first pause
    QApplication::exec();
    figures.shown = probe.ElapsedSeconds();
    figures.shownPause = probe.LongestPauseMs();
    figures.shownRows = view.Rows().RowCount();

    // A mode switch with the list full: the old rows go and the capture is replayed again.
    probe.Start(replayed);
    view.Rows().OnExpertMode();
    QApplication::exec();
    figures.switched = probe.ElapsedSeconds();
    figures.switchPause = probe.LongestPauseMs();
    figures.switchedRows = view.Rows().RowCount();

    // Find Next of a hex sequence with a wildcard whose only match is in the last row.
    FindBar finder(view);
    finder.Open();
    finder.HexBox()->setChecked(true);
    finder.TextField()->setText("7E ?? 01");
    view.setCurrentIndex(view.model()->index(0, 0));
    probe.Start([&finder] { return !finder.IsSearching(); });
    finder.FindNext();
    QApplication::exec();
    figures.found = probe.ElapsedSeconds();
    figures.findPause = probe.LongestPauseMs();
    figures.foundRow = static_cast<std::size_t>(view.currentIndex().row());
    return figures;
}

// Live capture at full speed: a thread appends 250,000 records a second (what the capture of a
// pty written as fast as it accepts delivers here, bench_capture) for two seconds while the
// application's 50 ms refresh timer brings them into the list. Each record is a line of its own,
// as an instrument's answers are.
LiveFigures Live(int argc, char** argv) {
    QApplication app(argc, argv);
    std::mutex liveLock;
    CKorvaneDoc live(liveLock);
    CaptureListView liveView(live);
    liveView.resize(1200, 800);
    liveView.show();
    liveView.Rows().OnAsciiMode();
    QApplication::processEvents();
    const long before = bench::ResidentBytes();
    std::atomic<bool> capturing{true};
    std::atomic<std::size_t> captured{0};
    std::thread capture([&] {
        const char* text = "MEAS:VOLT? 1234\n";
        const auto start = std::chrono::steady_clock::now();
        while (capturing) {
            const auto due = static_cast<std::size_t>(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() *
                250'000);
            if (captured >= due) {
                std::this_thread::sleep_for(std::chrono::microseconds(500));
                continue;
            }
            auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(captured.load()));
            record->port = 1 + static_cast<int>((captured / 3) % 2);
            record->eventMask = event::kRxChar;
            record->SetData(reinterpret_cast<const std::uint8_t*>(text), 16);
            live.AddCapturedRecord(std::move(record));
            ++captured;
        }
    });
    QTimer refresh;
    QObject::connect(&refresh, &QTimer::timeout, [&] { liveView.Rows().OnUpdate(); });
    refresh.start(CKorvaneView::kTimerPeriodMs);
    QTimer::singleShot(2000, [&] {
        capturing = false;
        QApplication::quit();
    });
    bench::EventLoopProbe probe;
    probe.Start();
    QApplication::exec();
    capture.join();
    LiveFigures figures;
    figures.captured = captured;
    figures.pause = probe.LongestPauseMs();
    {
        const std::lock_guard lock(live.documentLock);
        figures.waiting = live.transientRecords.size();
    }
    // The rest into the list, for the memory that every record costs once it is a row.
    liveView.Rows().SetTimeBudget(std::chrono::hours(1));
    liveView.Rows().OnUpdate();
    liveView.Rows().FinishReplay();
    figures.rows = liveView.Rows().RowCount();
    figures.residentPerRecord = static_cast<double>(bench::ResidentBytes() - before) /
                                static_cast<double>(figures.captured);
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // Each part in a fresh process: none reuses memory that another touched.
    const ReplayFigures replay =
        bench::InFreshProcess<ReplayFigures>([&] { return Replay(argc, argv); });
    const LiveFigures live = bench::InFreshProcess<LiveFigures>([&] { return Live(argc, argv); });
    std::printf(
        "list view: %zu records fully shown in %.2f s (%zu rows), longest event-loop pause %.1f ms "
        "| row model alone %.2f s | alone/view %.2f\n",
        kRecords, replay.shown, replay.shownRows, replay.shownPause, replay.headless,
        replay.headless / replay.shown);
    std::printf(
        "live capture at full speed for 2 s: %zu records captured, %zu waiting for the "
        "list at the end, longest event-loop pause %.1f ms (goal <= 50)\n",
        live.captured, live.waiting, live.pause);
    std::printf(
        "live capture: %.0f bytes resident per record (%zu rows), document and list together, 16 "
        "of them data bytes (goal <= 64 beyond the data)\n",
        live.residentPerRecord, live.rows);
    std::printf(
        "mode switch with the list full: %.2f s until the list is full again (%zu rows), "
        "longest event-loop pause %.1f ms (goal <= 50)\n",
        replay.switched, replay.switchedRows, replay.switchPause);
    std::printf(
        "find: \"7E ?? 01\" in the last of %zu rows found (row %zu) in %.2f s, longest "
        "event-loop pause %.1f ms (goal <= 50) | the mode switch's replay %.2f s\n",
        replay.switchedRows, replay.foundRow, replay.found, replay.findPause, replay.switched);
    return 0;
}
