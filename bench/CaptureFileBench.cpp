// Save and load of a capture of one million records with 16 data bytes each, beside a raw write
// and read of the same number of bytes in the same run; and the resident memory per loaded record.
// Each load runs in a fresh process. The raw read is the upper bound of any load: the file read
// from the page cache in the loader's chunks into one buffer, nothing done with the bytes.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <vector>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "FilledCapture.h"
#include "StoredLineSettings.h"

namespace {

using namespace korvane;
using bench::BestSeconds;
using bench::ResidentBytes;

constexpr std::size_t kRecords = 1'000'000;
constexpr int kRuns = 3;

void RawWrite(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    for (std::size_t done = 0; done < bytes.size();) {
        const std::size_t chunk = std::min<std::size_t>(256 * 1024, bytes.size() - done);
        done += static_cast<std::size_t>(::write(fd, bytes.data() + done, chunk));
    }
    ::fsync(fd);
    ::close(fd);
}

std::vector<std::uint8_t> ReadImage(const std::filesystem::path& path) {
    std::vector<std::uint8_t> image(std::filesystem::file_size(path));
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    for (std::size_t done = 0; done < image.size();) {
        const ssize_t got = ::read(fd, image.data() + done, image.size() - done);
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return image;
}

// Reads the whole file in the chunks the capture reader uses; returns the bytes read.
std::size_t RawRead(const std::filesystem::path& path) {
    static std::vector<std::uint8_t> chunk(256 * 1024);
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    std::size_t done = 0;
    for (;;) {
        const ssize_t got = ::read(fd, chunk.data(), chunk.size());
        if (got <= 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return done;
}

}  // namespace

int main() {
    const auto dir =
        std::filesystem::temp_directory_path() / ("korvane-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    const auto capturePath = dir / "capture.kov";
    const auto rawPath = dir / "raw.bin";
    StoredLineSettings lines;
    std::mutex applicationLock;

    // The capture to save is made in a process of its own, so that this one, which starts the
    // loads, holds no records and no memory they left.
    const double saveSeconds = bench::InFreshProcess<double>([&] {
        CKorvaneDoc doc(applicationLock);
        bench::FillCapture(doc, kRecords);
        return BestSeconds(kRuns, [&] { CaptureFile::Save(capturePath, doc, lines); });
    });
    const std::vector<std::uint8_t> image = ReadImage(capturePath);
    const double megabytes = static_cast<double>(image.size()) / 1e6;
    const double rawWriteSeconds = BestSeconds(kRuns, [&] { RawWrite(rawPath, image); });

    // Each load in a fresh process: no run may reuse memory that an earlier one touched.
    struct Load {
        double seconds = 0;
        long resident = 0;  // bytes the loaded capture holds
    };
    Load best;
    for (int run = 0; run < kRuns; ++run) {
        const Load load = bench::InFreshProcess<Load>([&] {
            Load figures;
            const long before = ResidentBytes();
            CKorvaneDoc doc(applicationLock);
            figures.seconds = BestSeconds(1, [&] { CaptureFile::Open(capturePath, doc, lines); });
            figures.resident = ResidentBytes() - before;
            return figures;
        });
        if (run == 0 || load.seconds < best.seconds) {
            best = load;
        }
    }
    const double loadSeconds = best.seconds;
    const long residentPerRecord = best.resident / static_cast<long>(kRecords);
    const double rawReadSeconds = BestSeconds(kRuns, [&] { (void)RawRead(capturePath); });
    std::filesystem::remove_all(dir);

    std::printf("capture file: %zu records of 16 data bytes, %.1f MB\n", kRecords, megabytes);
    std::printf("save: %10.0f records/s %8.1f MB/s | raw write %8.1f MB/s | save/raw %.2f\n",
                kRecords / saveSeconds, megabytes / saveSeconds, megabytes / rawWriteSeconds,
                rawWriteSeconds / saveSeconds);
    std::printf(
        "load: %10.0f records/s (goal >= 10M) %8.1f MB/s | raw read  %8.1f MB/s | "
        "load/raw %.2f\n",
        kRecords / loadSeconds, megabytes / loadSeconds, megabytes / rawReadSeconds,
        rawReadSeconds / loadSeconds);
    std::printf("memory: %ld bytes resident per loaded record (%zu bytes of it in the file)\n",
                residentPerRecord, image.size() / kRecords);
    return 0;
}
