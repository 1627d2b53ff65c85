// The timeline of a capture of ten million Modbus RTU records (about two days of polls): building
// its model record by record beside reading the same file alone, and what a view of 1920 pixel
// columns needs at zooms from the whole capture down to a millisecond beside walking every box
// once, in the same run (goal: at most 16 ms a view, a frame of a 60 Hz display).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileStream.h"
#include "ChannelPlan.h"
#include "FrameAnalyzer.h"
#include "ModbusCapture.h"
#include "StoredLineSettings.h"
#include "Timeline.h"

namespace korvane {
namespace {

constexpr std::size_t kRecords = 10'000'000;
constexpr int kColumns = 1920;
// Each step is timed on its own, to show how long a window would be held up by one update.
constexpr std::size_t kStep = 4096;  // records a step of the build, as a window's update takes
const LineSettings kLine{19200, 8, 2, 0};

// The result handed back from the other process, kept to a plain flag.
struct Written {
    bool ok = false;
};

// In a process of its own, so that the records held to write it are given back.
bool WriteCapture(const std::string& path) {
    return bench::InFreshProcess<Written>([&] {
               std::mutex lock;
               CKorvaneDoc doc(lock);
               bench::FillModbusCapture(doc, kRecords);
               StoredLineSettings lines;
               // Channels are counted from 0 here, while the records carry the port numbers 1 and
               // 2.
               lines.SetLineSettings(0, kLine);
               lines.SetLineSettings(1, kLine);
               try {
                   CaptureFile::Save(path, doc, lines);
               } catch (...) {
                   // An exception cannot cross into the parent process, so a failed save is turned
                   // into a flag and main reports it.
                   return Written{false};
               }
               return Written{true};
           })
        .ok;
}

}  // namespace
}  // namespace korvane

// The phases depend on each other: the file is written first, read alone as a baseline, then built
// into the timeline that the walk and the views use. The temporary directory has to stay until the
// last read of the file and its size, and each return after its creation removes it.
int main() {
    using namespace korvane;
    using Clock = std::chrono::steady_clock;
    // mkdtemp writes the chosen name over the six X characters in place, so this must be a
    // writable string and is only a usable path after the call.
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-timeline-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::string file = (dir / "modbus.kov").string();
    if (!WriteCapture(file)) {
        std::fprintf(stderr, "cannot write the capture\n");
        std::filesystem::remove_all(dir);
        return 1;
    }

    std::size_t records = 0;
    // Opening the file is part of the time, as it is in the build below. One record object is
    // refilled throughout, so no capture is held in memory.
    const double read = bench::BestSeconds(2, [&] {
        CaptureFileStream stream(file);
        CKovBloc record(0);
        // Restarted in each run, or the count would double over the two runs.
        records = 0;
        while (stream.NextInto(record)) {
            ++records;
        }
    });

    // The same plan goes to the analyzer and to both timelines, so that they agree on which
    // channel a record or frame belongs to.
    const std::array<PlannedPort, 2> plan =
        PlanChannels({PlannedPort{1, kLine}, PlannedPort{2, kLine}}, kLine);
    std::unique_ptr<Timeline> timeline;
    double longestStep = 0;
    // Taken before any timeline exists, so the later difference can be put down to the one that is
    // kept.
    const long residentBefore = bench::ResidentBytes();
    const double build = bench::BestSeconds(2, [&] {
        // Frees the timeline of the run before. Otherwise two would be in memory at once and the
        // resident size measured afterwards could be too high.
        timeline.reset();
        CaptureFileStream stream(file);
        auto made =
            std::make_unique<Timeline>(plan, stream.CounterFrequency(), Timeline::Boxes::Records);
        CKovBloc record(0);
        std::uint64_t number = 0;
        bool more = true;
        while (more) {
            const auto start = Clock::now();
            // The count is tested before the read: at 4096 the condition stops there, so no record
            // is read and then dropped between two steps. Ten million records take 2,442 steps,
            // the last of 1,664 records.
            for (std::size_t i = 0; i < kStep && (more = stream.NextInto(record)); ++i) {
                made->AddRecord(number++, record);
            }
            const std::chrono::duration<double> took = Clock::now() - start;
            // The longest step of both runs, not just of the faster one, with the reading of its
            // records included.
            longestStep = std::max(longestStep, took.count());
        }
        // Handed over only once it is complete; the last run's timeline serves the rest of main.
        timeline = std::move(made);
    });
    const long resident = bench::ResidentBytes() - residentBefore;
    const std::size_t boxes = timeline->Lane(0).Size() + timeline->Lane(1).Size();

    // Frames: the analyzer alone, then with the timeline taking its frames (one run each).
    const auto analyse = [&](Timeline* frames) {
        // Each call reads the file from its start, so both measurements carry the same reading and
        // analysis and differ by the timeline's share.
        CaptureFileStream stream(file);
        FrameAnalyzer analyzer(FrameOptions{}, plan, stream.CounterFrequency());
        std::vector<AnalysedFrame> out;
        CKovBloc record(0);
        std::uint64_t number = 0;
        // Passes on the finished frames and empties the list after every record. This keeps each
        // frame from being added twice and the list from growing with the capture.
        const auto take = [&] {
            if (frames != nullptr) {
                for (const AnalysedFrame& frame : out) {
                    frames->AddFrame(frame);
                }
            }
            out.clear();
        };
        while (stream.NextInto(record)) {
            analyzer.Add(number++, record, out);
            take();
        }
        // Finishing can yield more frames, so they are taken once more.
        analyzer.Finish(out);
        take();
    };
    const double analysed = bench::BestSeconds(1, [&] { analyse(nullptr); });
    std::size_t frameBoxes = 0;
    const double framed = bench::BestSeconds(1, [&] {
        // This timeline lives only inside the timed run, so its box count is copied out before it
        // goes.
        Timeline frames(plan, timeline->Frequency(), Timeline::Boxes::Frames);
        analyse(&frames);
        frameBoxes = frames.Lane(0).Size() + frames.Lane(1).Size();
    });

    // The baseline: every box once, as a view that drew each would at least.
    std::int64_t sum = 0;
    const double walk = bench::BestSeconds(3, [&] {
        for (int lane = 0; lane < Timeline::kLaneCount; ++lane) {
            const TimelineLane& boxes = timeline->Lane(lane);
            for (std::size_t i = 0; i < boxes.Size(); ++i) {
                sum += boxes.Box(i).start + boxes.Box(i).byteCount;
            }
        }
    });

    std::printf(
        "timeline of %zu Modbus RTU records (%zu boxes, %.0f MB file), the best of 2 runs\n",
        records, boxes, static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    std::printf("  reading the file (baseline)       %7.3f s\n", read);
    // The build reads the file as well, so 1.00x would mean that the model costs nothing beyond
    // the read.
    std::printf(
        "  building the timeline              %7.3f s  %5.2fx the read, its longest step of %zu "
        "records %.1f ms (goal <= 50 ms), %.0f MB (%.0f bytes a box)\n",
        build, build / read, kStep, longestStep * 1e3, static_cast<double>(resident) / 1e6,
        static_cast<double>(resident) / static_cast<double>(boxes));
    std::printf("  its frames analysed (baseline)     %7.3f s\n", analysed);
    std::printf("  their timeline with them           %7.3f s  %5.2fx the analysis (%zu boxes)\n",
                framed, framed / analysed, frameBoxes);
    std::printf("  walking every box once (baseline)  %7.3f ms%s\n", walk * 1e3,
                sum == 0 ? " (empty)" : "");

    // Without an extent there is no range to view, so the bench ends as failed.
    const auto extent = timeline->Extent();
    if (!extent) {
        std::filesystem::remove_all(dir);
        return 1;
    }
    const std::int64_t whole = extent->second - extent->first;
    // The narrow views are centred on a request halfway through, where a byte has room for
    // its value at 1 ms.
    const TimelineLane& first = timeline->Lane(0);
    // Falls back to the middle of the extent when the first lane has no box to centre on.
    const std::int64_t middle =
        first.Size() == 0 ? extent->first + whole / 2 : first.Box(first.Size() / 2).start;
    // Must be set before the views are timed. It makes up eight bytes, the length of a poll's
    // request with its CRC, from the item's number, so the views' times hold no file reading.
    timeline->SetByteSource([](int, std::uint64_t item, std::vector<std::uint8_t>& bytes) {
        bytes.assign(8, static_cast<std::uint8_t>(item));
        return true;
    });
    // Ticks in a second, from which the fixed spans are derived: at 1 GHz the 1 ms view spans
    // 1,000,000 ticks.
    const std::int64_t second = timeline->Frequency();
    struct Zoom {
        const char* name;
        std::int64_t span;
    };
    const Zoom zooms[] = {
        {"the whole capture", whole},   {"a tenth of it", whole / 10}, {"a hundredth", whole / 100},
        {"a thousandth", whole / 1000}, {"a minute", 60 * second},     {"a second", second},
        {"10 ms", second / 100},        {"1 ms", second / 1000},
    };
    std::printf("  a view of %d columns (the best of 20; goal <= 16 ms):\n", kColumns);
    // One object is refilled for every zoom, so its counts have to be read before the next zoom
    // overwrites them.
    TimelineColumns view;
    double slowest = 0;
    for (const Zoom& zoom : zooms) {
        // The whole capture starts at its first tick; a narrower view lies half on each side of
        // the middle. The 1 ms view runs from 500,000 ticks before it to 500,000 after.
        const std::int64_t t0 = zoom.span == whole ? extent->first : middle - zoom.span / 2;
        const double seconds =
            bench::BestSeconds(20, [&] { timeline->Columns(t0, t0 + zoom.span, kColumns, view); });
        slowest = std::max(slowest, seconds);
        std::size_t shown = 0;
        std::size_t summaries = 0;
        std::size_t written = 0;
        // Counted outside the timed run, from what its last repetition left in the view. Boxes
        // drawn one by one and columns that sum up several are kept apart, to show which of the
        // two a zoom leads to.
        for (const LaneColumns& lane : view.lanes) {
            shown += lane.boxes.size();
            summaries += lane.summaries.size();
            for (const ShownBox& box : lane.boxes) {
                written += box.bytes.empty() ? 0 : 1;
            }
        }
        std::printf(
            "    %-18s %8.3f ms  %7.4fx the walk  (%zu boxes drawn, %zu with their bytes, %zu "
            "columns summed)\n",
            zoom.name, seconds * 1e3, seconds / walk, shown, written, summaries);
    }
    // A missed goal shows only in this text; the exit code stays 0.
    std::printf("  slowest view %.3f ms (goal <= 16 ms)%s\n", slowest * 1e3,
                slowest <= 0.016 ? "" : "  SLOWER THAN THE GOAL");
    std::filesystem::remove_all(dir);
    return 0;
}
