// How long a capture thread waits for the document while a capture of five million records is
// saved and while a recorder is attached to it and writes what the capture holds, beside the
// same thread's waits while nothing else runs (same run). The capture thread hands a record over
// about every 100 µs through its lane, as a real one does, and each hand-over is timed: from
// AddCapturedRecord to the return of MarkLaneIdle. A hand-over during which the thread was
// preempted (an involuntary context switch: the machine's other work, not the lock) is counted,
// and the longest one without preemption is shown apart.
//
// For comparison, what holding documentLock for the whole operation would cost: the time the
// whole save takes, and the time to encode every record into the recorder's queue.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureRecorder.h"
#include "FilledCapture.h"
#include "RecordEncoding.h"
#include "RecordStore.h"
#include "StoredLineSettings.h"
#include "TickCounter.h"
#include "VectorWriter.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kRecords = 5'000'000;
constexpr auto kProbePeriod = std::chrono::microseconds(100);
constexpr auto kQuietTime = std::chrono::milliseconds(1500);
constexpr double kGoalMs = 5.0;

struct Waits {
    double maxMs = 0;
    double p999Ms = 0;
    double maxUnpreemptedMs = 0;
    std::size_t handOvers = 0;
    std::size_t preempted = 0;
};

long InvoluntarySwitches() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nivcsw;
}

// A capture thread on lane 0: hands a record of 16 bytes over about every 100 µs until stopped,
// and keeps how long each hand-over took.
class CaptureProbe {
  public:
    explicit CaptureProbe(CKorvaneDoc& doc) : doc_(doc) {
        samples_.reserve(1'000'000);
        thread_ = std::thread([this] { Run(); });
    }
    ~CaptureProbe() { (void)Stop(); }
    CaptureProbe(const CaptureProbe&) = delete;
    CaptureProbe& operator=(const CaptureProbe&) = delete;

    Waits Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
        Waits waits;
        waits.handOvers = samples_.size();
        if (samples_.empty()) {
            return waits;
        }
        for (const Sample& sample : samples_) {
            if (sample.preempted) {
                ++waits.preempted;
            } else {
                waits.maxUnpreemptedMs = std::max(waits.maxUnpreemptedMs, sample.seconds * 1e3);
            }
        }
        std::sort(samples_.begin(), samples_.end(),
                  [](const Sample& a, const Sample& b) { return a.seconds < b.seconds; });
        waits.maxMs = samples_.back().seconds * 1e3;
        waits.p999Ms = samples_[samples_.size() * 999 / 1000].seconds * 1e3;
        return waits;
    }

  private:
    void Run() {
        const std::uint8_t bytes[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
        auto next = Clock::now();
        while (!stop_) {
            doc_.MarkLaneBusy(0);
            auto record = std::make_unique<CKovBloc>(CurrentTickCounter().Now());
            record->port = 1;
            record->eventMask = 1;
            record->SetData(bytes, sizeof bytes);
            const long switches = InvoluntarySwitches();
            const auto start = Clock::now();
            doc_.AddCapturedRecord(0, std::move(record));
            doc_.MarkLaneIdle(0);
            const auto end = Clock::now();
            samples_.push_back({std::chrono::duration<double>(end - start).count(),
                                InvoluntarySwitches() != switches});
            next += kProbePeriod;
            const auto now = Clock::now();
            if (next < now) {
                next = now;  // late: no burst to catch up
            }
            std::this_thread::sleep_until(next);
        }
    }

    CKorvaneDoc& doc_;
    std::atomic<bool> stop_{false};
    struct Sample {
        double seconds;
        bool preempted;
    };
    std::vector<Sample> samples_;
    std::thread thread_;
};

struct Figures {
    Waits quiet;
    Waits saving;
    Waits attaching;
    double saveSeconds = 0;
    double backlogSeconds = 0;  // from attaching until the recorder has written the backlog
    double encodeSeconds = 0;   // encoding every record into a queue, as a replay under the lock
};

double Seconds(Clock::time_point since) {
    return std::chrono::duration<double>(Clock::now() - since).count();
}

Figures Measure(const std::filesystem::path& dir) {
    Figures figures;
    std::mutex applicationLock;
    StoredLineSettings lines;
    CKorvaneDoc doc(applicationLock);
    bench::FillCapture(doc, kRecords);

    {
        CaptureProbe probe(doc);
        std::this_thread::sleep_for(kQuietTime);
        figures.quiet = probe.Stop();
    }
    {
        CaptureProbe probe(doc);
        const auto start = Clock::now();
        (void)CaptureFile::Save(dir / "saved.kov", doc, lines);
        figures.saveSeconds = Seconds(start);
        figures.saving = probe.Stop();
    }
    std::filesystem::remove(dir / "saved.kov");
    {
        CaptureProbe probe(doc);
        CaptureRecorder::Plan plan;
        plan.target = dir / "journal.kov";
        plan.journal = true;
        const auto start = Clock::now();
        CaptureRecorder recorder(plan, lines, doc.counterFrequency);
        (void)doc.AttachJournal(&recorder);
        // Finishing writes the backlog and the records queued since before it returns.
        std::string error;
        if (!recorder.Finish(error)) {
            std::fprintf(stderr, "the recording failed: %s\n", error.c_str());
        }
        figures.backlogSeconds = Seconds(start);
        figures.attaching = probe.Stop();
        (void)doc.DetachJournal(&recorder);
    }
    std::filesystem::remove(dir / "journal.kov");

    const RecordSnapshot snapshot = doc.Snapshot();
    const auto start = Clock::now();
    std::vector<std::uint8_t> queue;
    CKovBloc record(0);
    for (std::uint64_t number = snapshot.first; number < snapshot.end; ++number) {
        snapshot.store->CopyInto(number, record);
        VectorWriter out(queue);
        recordEncoding::WriteRecordBody(out, record);
    }
    figures.encodeSeconds = Seconds(start);
    return figures;
}

void PrintWaits(const char* name, const Waits& waits) {
    std::printf(
        "%-17s longest %7.3f ms (goal <= %.0f ms), 99.9%% %6.3f ms, longest not preempted %6.3f "
        "ms | %zu hand-overs, %zu preempted\n",
        name, waits.maxMs, kGoalMs, waits.p999Ms, waits.maxUnpreemptedMs, waits.handOvers,
        waits.preempted);
}

}  // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const Figures figures = bench::InFreshProcess<Figures>([&] { return Measure(dir); });
    std::filesystem::remove_all(dir);
    if (figures.quiet.handOvers == 0) {
        std::fprintf(stderr, "the measuring process failed\n");
        return 1;
    }
    std::printf(
        "documentLock: a capture thread hands a record over every 100 us while %zu records are "
        "saved or a recorder attached\n",
        kRecords);
    PrintWaits("quiet (baseline):", figures.quiet);
    PrintWaits("while saving:", figures.saving);
    PrintWaits("while attaching:", figures.attaching);
    const auto ratio = [&](double ms) {
        return figures.quiet.maxMs > 0 ? ms / figures.quiet.maxMs : 0.0;
    };
    std::printf("longest wait / quiet longest: saving %.1f, attaching %.1f\n",
                ratio(figures.saving.maxMs), ratio(figures.attaching.maxMs));
    std::printf(
        "held for the whole operation instead: save %.0f ms (%.0fx the goal); replaying the "
        "capture into a recorder's queue %.0f ms (%.0fx the goal); the recorder wrote its backlog "
        "in %.0f ms\n",
        figures.saveSeconds * 1e3, figures.saveSeconds * 1e3 / kGoalMs, figures.encodeSeconds * 1e3,
        figures.encodeSeconds * 1e3 / kGoalMs, figures.backlogSeconds * 1e3);
    return 0;
}
