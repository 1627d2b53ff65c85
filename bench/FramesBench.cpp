// Frames and statistics of a large Modbus RTU capture beside the plain load of the same file in
// the same run (statistics: at most 1.5 times the load), and `kovtool frames` beside `kovtool
// dump` of the same file, both printing every row (goal: at most 1.2 times the dump).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileStream.h"
#include "Kovtool.h"
#include "ModbusCapture.h"
#include "StoredLineSettings.h"

namespace korvane {
namespace {

constexpr std::size_t kRecords = 1'000'000;

// A master on COM1 polling three units at 19200 bit/s on COM2's answers.
bool WriteCapture(const std::string& path, std::size_t records = kRecords) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    bench::FillModbusCapture(doc, records);
    StoredLineSettings lines;
    lines.SetLineSettings(0, {19200, 8, 2, 0});
    lines.SetLineSettings(1, {19200, 8, 2, 0});
    try {
        CaptureFile::Save(path, doc, lines);
    } catch (...) {
        return false;
    }
    return true;
}

}  // namespace
}  // namespace korvane

int main() {
    using namespace korvane;
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-frames-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::string file = (dir / "modbus.kov").string();
    if (!WriteCapture(file)) {
        std::fprintf(stderr, "cannot write the capture\n");
        return 1;
    }
    std::size_t records = 0;
    const double load = bench::BestSeconds(3, [&] {
        CaptureFileStream stream(file);
        CKovBloc record(0);
        records = 0;
        while (stream.NextInto(record)) {
            ++records;
        }
    });
    // The file opened as the window and kovtool open it, each time in a fresh process so that no
    // run reuses memory an earlier one touched.
    double open = 0;
    for (int run = 0; run < 3; ++run) {
        const double seconds = bench::InFreshProcess<double>([&] {
            std::mutex lock;
            CKorvaneDoc doc(lock);
            StoredLineSettings lines;
            return bench::BestSeconds(1, [&] { (void)CaptureFile::Open(file, doc, lines); });
        });
        if (run == 0 || seconds < open) {
            open = seconds;
        }
    }
    int status = 0;
    const double dump = bench::BestSeconds(3, [&] {
        std::ofstream out("/dev/null");
        std::ostringstream err;
        status |= kovtool::Run({"dump", file}, out, err);
    });
    const double frames = bench::BestSeconds(3, [&] {
        std::ofstream out("/dev/null");
        std::ostringstream err;
        status |= kovtool::Run({"frames", file}, out, err);
    });
    std::ostringstream table;
    const double stats = bench::BestSeconds(3, [&] {
        table.str({});
        std::ostringstream err;
        status |= kovtool::Run({"stats", file}, table, err);
    });
    std::printf("frames of %zu Modbus RTU records (%.0f MB), each the best of 3 runs\n", records,
                static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    std::printf("  opening the file (baseline)   %7.3f s\n", open);
    std::printf("  streaming its records        %7.3f s  %5.2fx the load\n", load, load / open);
    std::printf("  kovtool dump                 %7.3f s  %5.2fx the load (printing every row)\n",
                dump, dump / open);
    std::printf("  kovtool frames               %7.3f s  %5.2fx the dump (goal <= 1.20x)\n", frames,
                frames / dump);
    std::printf("  kovtool stats                %7.3f s  %5.2fx the load (goal <= 1.50x)%s\n",
                stats, stats / open, status == 0 ? "" : "  FAILED");
    std::printf("%s", table.str().c_str());

    // The statistics beside what an outside decoder takes for the same frames: tshark reading
    // the frames' export as Modbus RTU (a smaller capture: tshark takes about a minute for the
    // large one). Goal: at least 20 times faster.
    if (std::system("command -v tshark >/dev/null 2>&1") == 0) {
        const std::string small = (dir / "small.kov").string();
        const std::string pcapng = (dir / "small.pcapng").string();
        std::ostringstream ignored;
        if (WriteCapture(small, 100'000) &&
            kovtool::Run(
                {"export", "--format", "pcapng", "--protocol", "modbus-rtu", small, "-o", pcapng},
                ignored, ignored) == 0) {
            const double ours = bench::BestSeconds(3, [&] {
                std::ostringstream out;
                std::ostringstream err;
                status |= kovtool::Run({"stats", small}, out, err);
            });
            const std::string command =
                "tshark -r " + pcapng + " -d rtacser.data,mbrtu >/dev/null 2>&1";
            const double theirs = bench::BestSeconds(1, [&] {
                if (std::system(command.c_str()) != 0) {
                    status |= 1;
                }
            });
            std::printf(
                "statistics of 100000 records: kovtool stats %.3f s, tshark decoding the "
                "export %.3f s: %.0fx faster (goal >= 20x)\n",
                ours, theirs, theirs / ours);
        }
    } else {
        std::printf("tshark is not installed: statistics not compared with it\n");
    }
    std::filesystem::remove_all(dir);
    return status;
}
