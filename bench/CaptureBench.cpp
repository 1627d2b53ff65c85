// Capture from a pseudo-terminal written as fast as it accepts, with and without recording every
// record to disk as it arrives, beside a plain read() loop on a pseudo-terminal in the same run;
// and how long stopping a capture takes.
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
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
#include "SystemPortServices.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr std::size_t kBytes = 16 * 1024 * 1024;

std::vector<std::uint8_t> Payload() {
    std::vector<std::uint8_t> bytes(kBytes);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        bytes[i] =
            static_cast<std::uint8_t>((i * 7) % 255);  // no FF: every byte is one on the wire
    }
    return bytes;
}

// Seconds for a plain read() loop to take kBytes from a raw pty slave. With `marks`, the slave
// has the flags the capture sets (INPCK and PARMRK, which send every byte through the line
// discipline's slow path): the kernel's own ceiling for the capture.
double PlainReadSeconds(const std::vector<std::uint8_t>& payload, bool marks) {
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
    std::thread writer([&] { pty.WriteAll(payload.data(), payload.size()); });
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
    double seconds = 0;
    std::size_t bytes = 0;
    std::size_t records = 0;
    std::uint64_t systemCalls = 0;  // made by the port
};

// With `recording`, every record also goes to a capture file in that directory as it arrives,
// and the figure includes completing the file.
CaptureFigures Capture(const std::vector<std::uint8_t>& payload,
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
    core.enabled[1] = false;
    core.deviceMap.Set(1, pty.SlavePath());
    core.Device(0).protocolDetection = false;
    if (!core.Device(0).Open(1) || !core.Device(0).StartCapture()) {
        std::fprintf(stderr, "cannot open the pty: %s\n", core.Device(0).LastError().c_str());
        return {};
    }
    const auto start = Clock::now();
    std::thread writer([&] { pty.WriteAll(payload.data(), payload.size()); });
    CaptureFigures figures;
    std::size_t counted = 0;  // records already added up
    while (figures.bytes < payload.size() && Clock::now() - start < std::chrono::seconds(60)) {
        std::this_thread::sleep_for(std::chrono::microseconds(200));
        const std::lock_guard lock(doc.documentLock);
        for (; counted < doc.allRecords.size(); ++counted) {
            figures.bytes += doc.allRecords[counted]->length;
        }
    }
    figures.records = counted;
    writer.join();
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
    figures.seconds = std::chrono::duration<double>(Clock::now() - start).count();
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

void PrintCapture(const char* name, const CaptureFigures& figures, double baseline,
                  bool withGoals) {
    const double megabytes = static_cast<double>(kBytes) / 1e6;
    std::printf(
        "%-20s %6.1f MB/s %8.0f records/s, %zu of %zu bytes (%s) | capture/read %.2f "
        "%s| %.3f port system calls per record %s\n",
        name, megabytes / figures.seconds, static_cast<double>(figures.records) / figures.seconds,
        figures.bytes, kBytes, figures.bytes == kBytes ? "no loss" : "LOSS",
        baseline / figures.seconds, withGoals ? "(goal >= 0.5) " : "",
        figures.records > 0
            ? static_cast<double>(figures.systemCalls) / static_cast<double>(figures.records)
            : 0.0,
        withGoals ? "(goal < 0.3)" : "");
}

}  // namespace

int main() {
    const auto payload = Payload();
    const std::filesystem::path scratch = ScratchDirectory();
    double baseline = 1e300;
    double ceiling = 1e300;
    CaptureFigures best;
    CaptureFigures bestRecorded;
    for (int run = 0; run < 3; ++run) {
        baseline = std::min(baseline, PlainReadSeconds(payload, false));
        ceiling = std::min(ceiling, PlainReadSeconds(payload, true));
        const auto figures =
            bench::InFreshProcess<CaptureFigures>([&] { return Capture(payload); });
        if (best.seconds == 0 || figures.seconds < best.seconds) {
            best = figures;
        }
        const auto recorded =
            bench::InFreshProcess<CaptureFigures>([&] { return Capture(payload, scratch); });
        std::filesystem::remove(scratch / "bench.kov");
        if (bestRecorded.seconds == 0 || recorded.seconds < bestRecorded.seconds) {
            bestRecorded = recorded;
        }
    }
    std::filesystem::remove_all(scratch);
    const double megabytes = static_cast<double>(kBytes) / 1e6;
    std::printf(
        "pty capture of %.1f MB written as fast as the pty accepts it, each run in a fresh "
        "process; plain read() %.1f MB/s; read() with the capture's INPCK|PARMRK %.1f MB/s (the "
        "kernel's ceiling, %.2f of plain)\n",
        megabytes, megabytes / baseline, megabytes / ceiling, baseline / ceiling);
    PrintCapture("capture:", best, baseline, true);
    // The same capture while a recording writes it to disk: a third busy thread on this machine's
    // two cores, shown for comparison.
    PrintCapture("capture, recorded:", bestRecorded, baseline, false);
    std::printf("recorded/unrecorded: %.2f\n", best.seconds / bestRecorded.seconds);
    std::printf("stop latency: %.3f ms (median of 21 stops of a waiting capture thread)\n",
                StopLatencySeconds() * 1e3);
    return 0;
}
