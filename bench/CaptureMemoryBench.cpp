// kovtool capture into one file from a pseudo-terminal fed in 16-byte writes as fast as it takes
// them: the most it had resident while it ran (sampled every 100 ms), per million records, beside
// the bytes it recorded and beside what the same records take held in memory whole, as a capture
// into one file kept them before it let them go once its file had them. Each run is a fresh
// process.
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "Kovtool.h"
#include "PseudoTerminal.h"
#include "StoredLineSettings.h"

namespace {

using namespace korvane;
using Clock = std::chrono::steady_clock;

constexpr int kSeconds = 20;

struct Figures {
    long startBytes = 0;        // resident before the capture started
    long peakBytes = 0;         // the most resident while it ran
    long quarterBytes[4] = {};  // the most resident in each quarter of the run
    long wholeBytes = 0;        // what its records take held in memory whole
    std::uint64_t records = 0;
    std::uint64_t fileBytes = 0;
    int status = -1;
};

Figures Measure(const std::filesystem::path& file) {
    Figures figures;
    test::PseudoTerminal pty;
    figures.startBytes = bench::ResidentBytes();
    std::atomic<bool> done{false};
    std::thread capture([&] {
        std::ostringstream out;
        std::ostringstream err;
        figures.status =
            kovtool::RunCapture({"--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
                                 "--line", "115200,8,N,1", "--no-detect", "--duration",
                                 std::to_string(kSeconds), "-o", file.string()},
                                out, err);
        done = true;
    });
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!pty.SetUpForCapture() && Clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::thread writer([&] {
        ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
        std::uint8_t piece[16];
        std::uint64_t sent = 0;
        while (!done) {
            for (std::size_t i = 0; i < sizeof piece; ++i) {
                piece[i] = static_cast<std::uint8_t>((sent + i) % 251);
            }
            pollfd p{pty.Master(), POLLOUT, 0};
            if (::poll(&p, 1, 20) == 1) {
                const ssize_t written = ::write(pty.Master(), piece, sizeof piece);
                sent += written > 0 ? static_cast<std::uint64_t>(written) : 0;
            }
        }
    });
    const auto start = Clock::now();
    while (!done) {
        const long now = bench::ResidentBytes();
        const auto quarter = std::min<long>(
            3, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count() /
                   (kSeconds * 250));
        figures.quarterBytes[quarter] = std::max(figures.quarterBytes[quarter], now);
        figures.peakBytes = std::max(figures.peakBytes, now);
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    capture.join();
    writer.join();
    std::error_code error;
    figures.fileBytes = std::filesystem::file_size(file, error);
    const long before = bench::ResidentBytes();
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    try {
        (void)CaptureFile::Open(file, doc, lines);
    } catch (...) {
        figures.status = -1;
    }
    figures.wholeBytes = bench::ResidentBytes() - before;
    figures.records = doc.allRecords.size();
    return figures;
}

}  // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::fprintf(stderr, "cannot make a scratch directory\n");
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const auto figures = bench::InFreshProcess<Figures>([&] { return Measure(dir / "x.kov"); });
    std::error_code error;
    std::filesystem::remove_all(dir, error);
    if (figures.status != 0 || figures.records == 0) {
        std::fprintf(stderr, "the capture failed (status %d)\n", figures.status);
        return 1;
    }
    const double millions = static_cast<double>(figures.records) / 1e6;
    const double megabyte = 1024.0 * 1024.0;
    std::printf(
        "kovtool capture -o FILE.kov, %d s of 16-byte writes: %.2f million records, %.1f MB "
        "recorded (%.1f MB per million records)\n"
        "  resident while capturing: %.1f MB at most (%.1f MB before it started; in each quarter "
        "of the run %.1f, %.1f, %.1f, %.1f MB), %.1f MB per million records (goal: under 64 MB "
        "at any length)\n"
        "  before, the whole capture in memory: %.1f MB, %.1f MB per million records\n",
        kSeconds, millions, static_cast<double>(figures.fileBytes) / megabyte,
        static_cast<double>(figures.fileBytes) / megabyte / millions,
        static_cast<double>(figures.peakBytes) / megabyte,
        static_cast<double>(figures.startBytes) / megabyte,
        static_cast<double>(figures.quarterBytes[0]) / megabyte,
        static_cast<double>(figures.quarterBytes[1]) / megabyte,
        static_cast<double>(figures.quarterBytes[2]) / megabyte,
        static_cast<double>(figures.quarterBytes[3]) / megabyte,
        static_cast<double>(figures.peakBytes - figures.startBytes) / megabyte / millions,
        static_cast<double>(figures.wholeBytes) / megabyte,
        static_cast<double>(figures.wholeBytes) / megabyte / millions);
    return 0;
}
