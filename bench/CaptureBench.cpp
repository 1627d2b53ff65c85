// Capture from a pseudo-terminal written as fast as it accepts (in writes of 1 MB and of 4 KB),
// with and without recording every record to disk as it arrives, beside a plain read() loop on a
// pseudo-terminal in the same run; the port's system calls per record for small frames; and how
// long stopping a capture takes.
#include <poll.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>
#include <vector>

#include <filesystem>
#include <optional>
#include <string>

#include "ApplicationCore.h"
#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CaptureRecorder.h"
#include "PosixSerialPort.h"
#include "PseudoTerminal.h"
#include "RecordStore.h"
#include "SystemPortServices.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytes = 16 * 1024 * 1024;
constexpr int kRuns = 5;  // each figure the best of these (the least disturbed)
// The write sizes of the throughput runs: a sender that hands the kernel large blocks, and one
// that writes a page at a time.
constexpr std::size_t kWriteSizes[] = {1024 * 1024, 4096};
// Small frames as a field bus carries them: 16 bytes, one every half millisecond.
constexpr std::size_t kFrameBytes = 16;
constexpr int kFrames = 2000;
constexpr std::chrono::microseconds kFrameEvery{500};

std::vector<std::uint8_t> Payload() {
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] =
            static_cast<std::uint8_t>((i * 7) % 255);  // no FF: every byte is one on the wire
    }
    return bytes;
}

// Writes `payload` to the master in writes of `writeSize` bytes from the pre-filled buffer, in a
// tight loop: the writer is only held back while the kernel's queues are full.
void WriteInBlocks(const test::PseudoTerminal& pty, const std::vector<std::uint8_t>& payload,
                   std::size_t writeSize) {
    for (std::size_t at = 0; at < payload.size();) {
        const ssize_t written =
            ::write(pty.Master(), payload.data() + at, std::min(writeSize, payload.size() - at));
        if (written < 0 && errno != EINTR) {
            return;
        }
        at += written > 0 ? static_cast<std::size_t>(written) : 0;
    }
}

// Seconds for a plain read() loop to take kBytes from a raw pty slave. With `marks`, the slave
// has the flags the capture sets (INPCK and PARMRK, which send every byte through the line
// discipline's slow path): the kernel's own ceiling for the capture.
double PlainReadSeconds(const std::vector<std::uint8_t>& payload, bool marks,
                        std::size_t writeSize) {
    test::PseudoTerminal pty;
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    termios tio{};
    ::tcgetattr(fd, &tio);
    ::cfmakeraw(&tio);
    if (marks) {
        tio.c_iflag |= INPCK | PARMRK;
    }
    ::tcsetattr(fd, TCSANOW, &tio);
    const auto start = Clock::now();
    std::thread writer([&] { WriteInBlocks(pty, payload, writeSize); });
    std::vector<std::uint8_t> buffer(4096);
    std::size_t total = 0;
    while (total < payload.size()) {
        pollfd p{fd, POLLIN, 0};
        ::poll(&p, 1, 1000);
        const ssize_t got = ::read(fd, buffer.data(), buffer.size());
        total += got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    const std::chrono::duration<double> took = Clock::now() - start;
    writer.join();
    ::close(fd);
    return took.count();
}

struct CaptureFigures {
    double seconds = 0;  // from the first byte written until the last is captured
    // From then until the ports are closed and, when recording, the file is complete (its last
    // records written, synced and renamed): a cost of each capture's end, not of its bytes.
    double stopSeconds = 0;
    std::size_t bytes = 0;
    std::size_t records = 0;
    std::uint64_t systemCalls = 0;  // made by the port
    double cpuSeconds = 0;          // used by the whole process (writer, capture, recorder)
};

// Channel 1 alone captures `pty`, as it is, without detection; false (and said) when it cannot.
bool CaptureOnePty(ApplicationCore& core, const test::PseudoTerminal& pty) {
    core.enabled[1] = false;
    core.deviceMap.Set(1, pty.SlavePath());
    core.Device(0).protocolDetection = false;
    if (!core.Device(0).Open(1) || !core.Device(0).StartCapture()) {
        std::fprintf(stderr, "cannot open the pty: %s\n", core.Device(0).LastError().c_str());
        return false;
    }
    return true;
}

double CpuSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
}

// With `recording`, every record also goes to a capture file in that directory as it arrives
// (written in batches as the capture goes, the disk's writeback started on each).
CaptureFigures Capture(const std::vector<std::uint8_t>& payload, std::size_t writeSize,
                       const std::filesystem::path& recording = {}) {
    test::PseudoTerminal pty;
    SystemPortServices services;
    ApplicationCore core(services);
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);
    std::optional<CaptureRecorder> recorder;
    if (!recording.empty()) {
        CaptureRecorder::Plan plan;
        plan.target = recording / "bench.kov";
        recorder.emplace(plan, core, doc.counterFrequency);
        (void)doc.AttachJournal(&*recorder);
    }
    if (!CaptureOnePty(core, pty)) {
        return {};
    }
    const auto start = Clock::now();
    const double cpuStart = CpuSeconds();
    std::atomic<bool> written{false};
    std::thread writer([&] {
        WriteInBlocks(pty, payload, writeSize);
        written = true;
    });
    CaptureFigures figures;
    std::size_t counted = 0;  // records already added up
    const auto countRecords = [&] {
        const std::lock_guard lock(doc.documentLock);
        for (; counted < doc.allRecords.Store().End(); ++counted) {
            figures.bytes += doc.allRecords.Store().Length(counted);
        }
    };
    // Until every byte is there, or (when some are lost) a second after the last arrived.
    auto lastGrowth = Clock::now();
    while (figures.bytes < payload.size() && Clock::now() - start < std::chrono::seconds(60) &&
           !(written && Clock::now() - lastGrowth > std::chrono::seconds(1))) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::size_t before = figures.bytes;
        countRecords();
        if (figures.bytes != before) {
            lastGrowth = Clock::now();
        }
    }
    writer.join();
    const auto captured = lastGrowth;  // when the last byte was there
    if (const auto* port = dynamic_cast<const PosixSerialPort*>(core.Device(0).Port())) {
        figures.systemCalls = port->SystemCalls();
    }
    core.StopChannels();
    if (recorder) {
        (void)doc.AttachJournal(nullptr);
        std::string error;
        if (!recorder->Finish(error)) {
            std::fprintf(stderr, "the recording failed: %s\n", error.c_str());
        }
    }
    figures.seconds = std::chrono::duration<double>(captured - start).count();
    figures.stopSeconds = std::chrono::duration<double>(Clock::now() - captured).count();
    figures.cpuSeconds = CpuSeconds() - cpuStart;
    countRecords();  // what the stop made records of counts too
    figures.records = counted;
    return figures;
}

// Small frames written one at a time at a frame's pace into a capture: the port's system calls
// per record, and the records' sizes (each frame one record).
struct SmallFrameFigures {
    std::size_t records = 0;
    std::size_t bytes = 0;
    std::uint64_t systemCalls = 0;
};

SmallFrameFigures SmallFrames() {
    test::PseudoTerminal pty;
    SystemPortServices services;
    ApplicationCore core(services);
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);
    if (!CaptureOnePty(core, pty)) {
        return {};
    }
    const auto* port = dynamic_cast<const PosixSerialPort*>(core.Device(0).Port());
    const std::uint64_t callsBefore = port != nullptr ? port->SystemCalls() : 0;
    std::uint8_t frame[kFrameBytes];
    for (std::size_t i = 0; i < kFrameBytes; ++i) {
        frame[i] = static_cast<std::uint8_t>(i + 1);
    }
    auto next = Clock::now();
    for (int i = 0; i < kFrames; ++i) {
        next += kFrameEvery;
        (void)pty.WriteAll(frame, sizeof frame);
        std::this_thread::sleep_until(next);
    }
    SmallFrameFigures figures;
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (figures.bytes < kFrameBytes * kFrames && Clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        const std::lock_guard lock(doc.documentLock);
        figures.records = doc.allRecords.Store().End();
        figures.bytes = 0;
        for (std::size_t i = 0; i < figures.records; ++i) {
            figures.bytes += doc.allRecords.Store().Length(i);
        }
    }
    figures.systemCalls = port != nullptr ? port->SystemCalls() - callsBefore : 0;
    core.StopChannels();
    return figures;
}

// Median time from the stop request until the capture thread has left, with the thread waiting.
double StopLatencySeconds() {
    test::PseudoTerminal pty;
    SystemPortServices services;
    ApplicationCore core(services);
    core.enabled[1] = false;
    core.deviceMap.Set(1, pty.SlavePath());
    std::vector<double> samples;
    for (int i = 0; i < 21; ++i) {
        if (!core.Device(0).Open(1) || !core.Device(0).StartCapture()) {
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        const auto start = Clock::now();
        core.Device(0).StopCapture();
        samples.push_back(std::chrono::duration<double>(Clock::now() - start).count());
        core.Device(0).Close();
    }
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// A directory of its own for the recordings, removed afterwards.
std::filesystem::path ScratchDirectory() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    return ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
}

enum class Goal { kUnrecorded, kRecorded };

// Each capture beside the plain read() and the kernel's ceiling (a read() with the capture's
// flags) of the same run, and the bytes it lost: those written to the pty that no record holds.
void PrintCapture(const char* name, const CaptureFigures& figures, std::size_t worstLost,
                  double baseline, double ceiling, Goal goal) {
    const double megabytes = static_cast<double>(kBytes) / 1e6;
    const bool unrecorded = goal == Goal::kUnrecorded;
    std::printf(
        "%-19s %6.1f MB/s %8.0f records/s | capture/read %.2f %s| capture/ceiling %.2f %s| "
        "%zu of %zu bytes captured, %zu lost (worst run) | %.2f s of CPU | %.3f port system calls "
        "per record %s| stopped%s %.0f ms after the last byte\n",
        name, megabytes / figures.seconds, static_cast<double>(figures.records) / figures.seconds,
        baseline / figures.seconds, unrecorded ? "(goal >= 0.5) " : "", ceiling / figures.seconds,
        unrecorded ? "" : "(goal >= 0.9) ", figures.bytes, kBytes, worstLost, figures.cpuSeconds,
        figures.records > 0
            ? static_cast<double>(figures.systemCalls) / static_cast<double>(figures.records)
            : 0.0,
        unrecorded ? "(goal < 0.3) " : "", unrecorded ? "" : " and the file complete",
        figures.stopSeconds * 1e3);
}

}  // namespace

int main() {
    const auto payload = Payload();
    const std::filesystem::path scratch = ScratchDirectory();
    const double megabytes = static_cast<double>(kBytes) / 1e6;
    const auto lostBy = [](const CaptureFigures& figures) {
        return kBytes - std::min(kBytes, figures.bytes);
    };
    for (const std::size_t writeSize : kWriteSizes) {
        double baseline = 1e300;
        double ceiling = 1e300;
        CaptureFigures best;
        CaptureFigures bestRecorded;
        std::size_t lost = 0;
        std::size_t lostRecorded = 0;
        for (int run = 0; run < kRuns; ++run) {
            baseline = std::min(baseline, PlainReadSeconds(payload, false, writeSize));
            ceiling = std::min(ceiling, PlainReadSeconds(payload, true, writeSize));
            const auto figures =
                bench::InFreshProcess<CaptureFigures>([&] { return Capture(payload, writeSize); });
            lost = std::max(lost, lostBy(figures));
            if (best.seconds == 0 || figures.seconds < best.seconds) {
                best = figures;
            }
            const auto recorded = bench::InFreshProcess<CaptureFigures>(
                [&] { return Capture(payload, writeSize, scratch); });
            std::filesystem::remove(scratch / "bench.kov");
            lostRecorded = std::max(lostRecorded, lostBy(recorded));
            if (bestRecorded.seconds == 0 || recorded.seconds < bestRecorded.seconds) {
                bestRecorded = recorded;
            }
        }
        // The plain read() takes what the same writer writes without marks: that it runs faster
        // than the read() with marks shows the writer is not what limits the ceiling.
        std::printf(
            "pty capture of %.1f MB in writes of %zu KB from a pre-filled buffer in a tight loop, "
            "each run in a fresh process, best of %d; the writer into a plain read() that discards "
            "%.1f MB/s; read() with the capture's INPCK|PARMRK %.1f MB/s (the reader's ceiling, "
            "%.2f of what the writer delivers: the writer is %s)\n",
            megabytes, writeSize / 1024, kRuns, megabytes / baseline, megabytes / ceiling,
            baseline / ceiling, baseline < ceiling ? "not the limit" : "THE LIMIT");
        PrintCapture("capture:", best, lost, baseline, ceiling, Goal::kUnrecorded);
        // The same capture while a recording writes it to disk (zero loss wanted as well).
        PrintCapture("capture, recorded:", bestRecorded, lostRecorded, baseline, ceiling,
                     Goal::kRecorded);
        std::printf("recorded/unrecorded: %.2f\n", best.seconds / bestRecorded.seconds);
    }
    std::filesystem::remove_all(scratch);
    const auto small = bench::InFreshProcess<SmallFrameFigures>([] { return SmallFrames(); });
    std::printf(
        "small frames: %d writes of %zu bytes, one every %lld us: %zu records of %.1f bytes on "
        "average, %.2f port system calls per record (goal <= 2)\n",
        kFrames, kFrameBytes, static_cast<long long>(kFrameEvery.count()), small.records,
        small.records > 0 ? static_cast<double>(small.bytes) / static_cast<double>(small.records)
                          : 0.0,
        small.records > 0
            ? static_cast<double>(small.systemCalls) / static_cast<double>(small.records)
            : 0.0);
    std::printf("stop latency: %.3f ms (median of 21 stops of a waiting capture thread)\n",
                StopLatencySeconds() * 1e3);
    return 0;
}
