// kovtool dump, info and convert on a capture of two million records with 16 data bytes each,
// beside the way they worked before in the same run: the whole capture read into memory (and for
// dump, replayed into display rows) before anything is printed or written. For dump the old way
// is rebuilt as it was: one record object of its own per record, rows that are copies of their
// own, since the document and the list no longer keep records that way. Each run is a fresh
// process; its peak resident memory is shown beside its time.
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureFile.h"
#include "CaptureFileStream.h"
#include "CopiedRows.h"
#include "HeadlessListControl.h"
#include "Kovtool.h"
#include "LegacyRowText.h"
#include "RowBuilder.h"
#include "RowCells.h"
#include "StoredLineSettings.h"

namespace {

using namespace korvane;

constexpr std::size_t kRecords = 2'000'000;

struct Figures {
    double seconds = 0;
    long peakBytes = 0;
    int status = -1;
};

template <typename Fn>
Figures Measure(Fn&& fn) {
    return bench::InFreshProcess<Figures>([&] {
        Figures figures;
        const auto start = std::chrono::steady_clock::now();
        figures.status = fn();
        figures.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        figures.peakBytes = bench::PeakResidentBytes();
        return figures;
    });
}

// Written in a process of its own, so that the measuring processes start small.
bool WriteCapture(const std::filesystem::path& path, std::size_t records = kRecords) {
    return bench::InFreshProcess<Figures>([&] {
               std::mutex lock;
               CKorvaneDoc doc(lock);
               doc.counterFrequency = 1'000'000'000;
               std::uint8_t bytes[16] = {'0', '1', '2', '3', '4', '5', '6', '7',
                                         '8', '9', 'A', 'B', 'C', 'D', 'E', '\n'};
               for (std::size_t i = 0; i < records; ++i) {
                   auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i) * 997);
                   record->port = 1 + static_cast<int>(i % 2);
                   record->eventMask = 1;
                   bytes[0] = static_cast<std::uint8_t>('0' + i % 10);
                   record->SetData(bytes, sizeof bytes);
                   doc.allRecords.push_back(std::move(record));
               }
               StoredLineSettings lines;
               Figures figures;
               figures.status = CaptureFile::Save(path, doc, lines) == records ? 0 : 1;
               return figures;
           }).status == 0;
}

// dump as it was: the capture read whole into records of their own, replayed into rows that are
// copies, then printed with the cell texts made as they were.
int InMemoryDump(const std::string& path, const std::string& mode, std::ostream& out) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    CaptureFileStream stream(path);
    std::deque<std::unique_ptr<CKovBloc>> records;
    while (auto record = stream.Next()) {
        records.push_back(std::move(record));
    }
    if (!records.empty()) {
        doc.SetTimeOrigin(records.front()->startTicks);
    }
    doc.counterFrequency = stream.CounterFrequency();
    test::CopiedRows rows;
    RowBuilder builder(rows);
    builder.SetRules(CKorvaneView::RulesOf(mode == "expert"  ? CKorvaneView::kExpert
                                           : mode == "ascii" ? CKorvaneView::kAscii
                                                             : CKorvaneView::kBinary,
                                           48, 16));
    for (const auto& record : records) {
        builder.AddRecord(record->Clone());
    }
    for (const auto& row : rows.rows) {
        out << legacy::RowText(*row, doc) << '\n';
    }
    return 0;
}

void Print(const char* name, const Figures& now, const Figures& before, const char* goal) {
    std::printf(
        "%-14s %7.3f s %6.0f MB peak | in memory as before: %7.3f s %6.0f MB | "
        "speed-up %5.1f (%s)%s\n",
        name, now.seconds, static_cast<double>(now.peakBytes) / 1e6, before.seconds,
        static_cast<double>(before.peakBytes) / 1e6, before.seconds / now.seconds, goal,
        now.status == 0 && before.status == 0 ? "" : "  FAILED");
}

}  // namespace

int main() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-tools-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::string file = (dir / "large.kov").string();
    if (!WriteCapture(file)) {
        std::fprintf(stderr, "cannot write the capture\n");
        return 1;
    }
    const std::string sample = (dir / "sample.kov").string();
    if (!WriteCapture(sample, 5000)) {
        return 1;
    }
    std::printf(
        "kovtool on %zu records of 16 bytes (%.0f MB file), output to /dev/null; each "
        "the best of 3 runs in fresh processes; memory goal <= 64 MB\n",
        kRecords, static_cast<double>(std::filesystem::file_size(file)) / 1e6);
    auto best = [](auto&& run) {
        Figures result;
        for (int i = 0; i < 3; ++i) {
            const Figures figures = run();
            if (result.seconds == 0 || figures.seconds < result.seconds) {
                result = figures;
            }
        }
        return result;
    };
    std::ostringstream err;
    for (const char* mode : {"expert", "ascii"}) {
        const Figures now = best([&] {
            return Measure([&] {
                std::ofstream out("/dev/null");
                return kovtool::RunDump({"--mode", mode, file}, out, err);
            });
        });
        const Figures before = best([&] {
            return Measure([&] {
                std::ofstream out("/dev/null");
                return InMemoryDump(file, mode, out);
            });
        });
        // Both ways print the same bytes (checked on a capture's worth of them).
        std::ostringstream streamed;
        std::ostringstream inMemory;
        (void)kovtool::RunDump({"--mode", mode, sample}, streamed, err);
        (void)InMemoryDump(sample, mode, inMemory);
        if (streamed.str() != inMemory.str()) {
            std::printf("dump %s: the two ways print different rows  FAILED\n", mode);
        }
        Print(mode[0] == 'e' ? "dump expert:" : "dump ascii:", now, before, "goal >= 3");
    }
    const Figures info = best([&] {
        return Measure([&] {
            std::ostringstream out;
            return kovtool::RunInfo({file}, out, err);
        });
    });
    const Figures fullRead = best([&] {
        return Measure([&] {
            std::mutex lock;
            CKorvaneDoc doc(lock);
            StoredLineSettings lines;
            (void)CaptureFile::Open(file, doc, lines);
            return 0;
        });
    });
    Print("info:", info, fullRead, "reads the header and one record");
    const std::string copy = (dir / "copy.kov").string();
    const Figures convert = best([&] {
        return Measure([&] {
            std::ostringstream out;
            return kovtool::RunConvert({file, copy}, out, err);
        });
    });
    const Figures openSave = best([&] {
        return Measure([&] {
            std::mutex lock;
            CKorvaneDoc doc(lock);
            StoredLineSettings lines;
            (void)CaptureFile::Open(file, doc, lines);
            (void)CaptureFile::Save(copy, doc, lines);
            return 0;
        });
    });
    Print("convert:", convert, openSave, "bounded memory");
    std::filesystem::remove_all(dir);
    return 0;
}
