// A window left capturing for a long time: records shaped like a busy Modbus line (8 and 25
// bytes, two ports taking turns) fed to the document as fast as the window takes them, the
// resident size sampled every million records. Beside it, in the same run, the same feed into a
// document without a window that keeps every record in memory (what the window held before its
// budget). At the end the list, Find and Go to Time are used across the whole capture.
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "AppTestSupport.h"
#include "BenchSupport.h"
#include "CKorvaneApp.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "FindBar.h"

namespace {

using namespace korvane;

constexpr std::size_t kMillion = 1'000'000;
constexpr std::int64_t kTicksApart = 1'000'000;  // 1 ms of the nanosecond counter
// A byte run found once, in record kNeedle only.
constexpr std::size_t kNeedle = 1234;

// With KORVANE_BENCH_WINDOW_BURSTS set: records of 200 requests at once (a reader that fell
// behind a fast line), shown in ASCII mode, where each becomes pieces of 48 bytes.
bool Bursts() {
    static const bool bursts = std::getenv("KORVANE_BENCH_WINDOW_BURSTS") != nullptr;
    return bursts;
}

std::unique_ptr<CKovBloc> FeedRecord(std::size_t i) {
    static const std::uint8_t request[8] = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87};
    static const std::uint8_t answer[25] = {0x11, 0x03, 0x06, 0xAE, 0x41, 0x56, 0x52, 0x43,
                                            0x40, 0x49, 0xAD, 0x00, 0x01, 0x02, 0x03, 0x04,
                                            0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
    static const std::uint8_t needle[8] = {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x03, 0x76, 0x87};
    auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i) * kTicksApart);
    record->eventMask = event::kRxChar;
    if (Bursts()) {
        static const std::vector<std::uint8_t> burst = [] {
            std::vector<std::uint8_t> bytes;
            for (int frame = 0; frame < 200; ++frame) {
                bytes.insert(bytes.end(), request, request + 8);
            }
            return bytes;
        }();
        record->port = 1 + static_cast<int>(i % 2);
        record->SetData(i == kNeedle ? needle : burst.data(),
                        i == kNeedle ? 8 : static_cast<std::uint32_t>(burst.size()));
        return record;
    }
    if (i % 2 == 0) {
        record->port = 1;
        record->SetData(i == kNeedle ? needle : request, 8);
    } else {
        record->port = 2;
        record->SetData(answer, 25);
    }
    return record;
}

// The resident bytes of this process that belong to no file.
long AnonymousBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("RssAnon:", 0) == 0) {
            return std::atol(line.c_str() + 8) * 1024;
        }
    }
    return 0;
}

struct Figures {
    std::size_t records = 0;
    std::size_t rows = 0;
    double seconds = 0;
    long firstMillion = 0;  // resident bytes after the first million records
    long highest = 0;       // the most sampled after that
    long last = 0;
    long peak = 0;
    bool found = false;        // Find reached the one record with the byte run
    bool wentToTime = false;   // Go to Time reached the record of the capture's middle
    bool middleCells = false;  // a row of the middle shows its bytes
};

Figures FeedWindow(int argc, char** argv, const std::filesystem::path& folder,
                   std::size_t records) {
    return bench::InFreshProcess<Figures>([&] {
        QApplication qt(argc, argv);
        test::MemoryProfile profile;
        test::ScriptedPrompts prompts;
        CKorvaneApp app(profile, prompts);
        // As the window's program does: the records' pages in a file of the recordings' folder.
        app.recordingDirectory = folder;
        if (const auto problem = app.PageRecordsToDisk()) {
            std::fprintf(stderr, "%s\n", problem->c_str());
            return Figures{};
        }
        CMainFrame frame(app);
        frame.resize(1200, 800);
        frame.show();
        QApplication::processEvents();
        CKorvaneView& rows = frame.List().Rows();
        if (Bursts()) {
            rows.OnAsciiMode();
        } else {
            rows.OnExpertMode();
        }
        Figures result;
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t i = 0; i < records;) {
            const std::size_t batch = std::min<std::size_t>(records - i, 50'000);
            for (std::size_t end = i + batch; i < end; ++i) {
                app.Document().AddCapturedRecord(FeedRecord(i));
            }
            rows.OnUpdate();
            QApplication::processEvents();
            // Every million records; of bursts, which make 34 rows each, every 100,000.
            const std::size_t sample = Bursts() ? kMillion / 10 : kMillion;
            if (i % sample == 0) {
                const long resident = bench::ResidentBytes();
                if (i == sample) {
                    result.firstMillion = resident;
                } else if (i > sample) {
                    result.highest = std::max(result.highest, resident);
                }
                std::fprintf(
                    stderr, "  %zu records (%zu rows): %.0f MB resident, %.0f MB of it anonymous\n",
                    i, rows.TotalRowCount(), static_cast<double>(resident) / 1048576.0,
                    static_cast<double>(AnonymousBytes()) / 1048576.0);
            }
        }
        while (rows.PendingCount() != 0 || !app.Document().transientRecords.empty()) {
            rows.OnUpdate();
            QApplication::processEvents();
        }
        std::fprintf(stderr, "  all %zu rows made: %.0f MB resident, %.0f MB of it anonymous\n",
                     rows.TotalRowCount(), static_cast<double>(bench::ResidentBytes()) / 1048576.0,
                     static_cast<double>(AnonymousBytes()) / 1048576.0);
        result.seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        result.records = records;
        result.rows = rows.RowCount();
        // Go to Time: the middle of the capture, in seconds since its first record.
        const std::size_t middle = records / 2;
        const double middleSeconds =
            static_cast<double>(middle) * static_cast<double>(kTicksApart) / 1e9;
        (void)frame.GoToTime(std::to_string(middleSeconds));
        result.wentToTime = frame.List().CurrentRow() == std::optional<std::size_t>(middle);
        result.middleCells = rows.CellText(middle, 4).find("11") != std::string::npos;
        // Find the one row with DE AD BE EF, searching backwards from the end round to it.
        frame.Finder().Open();
        frame.Finder().HexBox()->setChecked(true);
        frame.Finder().TextField()->setText("DE AD BE EF");
        frame.List().setCurrentIndex(
            frame.List().model()->index(static_cast<int>(rows.RowCount() - 1), 0));
        frame.Finder().FindNext();
        while (frame.Finder().IsSearching()) {
            QApplication::processEvents();
        }
        result.found = frame.List().CurrentRow() == std::optional<std::size_t>(kNeedle);
        result.last = bench::ResidentBytes();
        result.peak = bench::PeakResidentBytes();
        return result;
    });
}

// The same feed into a document alone, every record kept in memory: what one record costs held.
long HeldWhole(std::size_t records) {
    return bench::InFreshProcess<long>([&] {
        std::mutex lock;
        CKorvaneDoc doc(lock);
        const long before = bench::ResidentBytes();
        for (std::size_t i = 0; i < records; ++i) {
            doc.allRecords.push_back(FeedRecord(i));
        }
        return bench::ResidentBytes() - before;
    });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::size_t records = 50'000'000;
    if (const char* wanted = std::getenv("KORVANE_BENCH_WINDOW_RECORDS")) {
        records = std::strtoull(wanted, nullptr, 10);
    }
    const long whole = HeldWhole(std::min<std::size_t>(records, 5'000'000));
    const double perRecord =
        static_cast<double>(whole) / static_cast<double>(std::min<std::size_t>(records, 5'000'000));
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-window-memory-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const Figures window = FeedWindow(argc, argv, pattern, records);
    std::filesystem::remove_all(pattern);
    const auto mb = [](long bytes) { return static_cast<double>(bytes) / 1048576.0; };
    std::printf(
        "window memory: %zu records (%zu rows) fed in %.0f s; resident %.0f MB after the first "
        "million, at most %.0f MB after it, %.0f MB at the end, peak %.0f MB (goal: flat, under "
        "the 256 MB budget) | the same records held whole: %.1f B each, %.0f MB for all\n",
        window.records, window.rows, window.seconds, mb(window.firstMillion), mb(window.highest),
        mb(window.last), mb(window.peak), perRecord,
        perRecord * static_cast<double>(window.records) / 1048576.0);
    if (Bursts()) {
        return 0;  // rows are pieces of records there: the checks below count records
    }
    std::printf("window memory: Go to Time %s, a middle row %s, Find %s across the capture\n",
                window.wentToTime ? "reached the middle" : "FAILED",
                window.middleCells ? "shown" : "NOT SHOWN",
                window.found ? "found the one row" : "FAILED");
    return window.wentToTime && window.found && window.middleCells ? 0 : 1;
}
