// Opening a capture file of one million records of 16 data bytes in the window (offscreen), as
// File > Open does: the time until the list is full and the longest pause of the window's event
// loop meanwhile, beside the time to read the same file without a window in the same run.
#include <QApplication>
#include <cstdio>
#include <filesystem>
#include <mutex>

#include "AppTestSupport.h"
#include "BenchSupport.h"
#include "CKorvaneApp.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureFile.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "EventLoopProbe.h"
#include "StoredLineSettings.h"

namespace {

using namespace korvane;

constexpr std::size_t kRecords = 1'000'000;
constexpr std::size_t kManyRecords = 10'000'000;

void WriteCapture(const std::filesystem::path& path, std::size_t records) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    for (std::size_t i = 0; i < records; ++i) {
        auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i) * 1000);
        record->port = 1 + static_cast<int>((i / 3) % 2);
        record->eventMask = event::kRxChar;
        const char* text = i % 4 == 3 ? "MEAS:VOLT? 1234\n" : "MEAS:VOLT? 1234 ";
        record->SetData(reinterpret_cast<const std::uint8_t*>(text), 16);
        doc.allRecords.push_back(std::move(record));
    }
    StoredLineSettings lines;
    (void)CaptureFile::Save(path, doc, lines);
}

struct Figures {
    double shown = 0;         // seconds until the list is full
    double longestPause = 0;  // seconds
    std::size_t rows = 0;
    long residentBefore = 0;  // bytes, the window shown and empty
    long residentAfter = 0;   // bytes, the list full
    long peakResident = 0;    // bytes, the most the process ever held
};

// Opens `file` in a window (offscreen) in a fresh process and waits until the list is full.
Figures OpenInWindow(int argc, char** argv, const std::filesystem::path& file) {
    return bench::InFreshProcess<Figures>([&] {
        QApplication app(argc, argv);
        test::MemoryProfile profile;
        test::ScriptedPrompts prompts;
        CKorvaneApp korvane(profile, prompts);
        CMainFrame frame(korvane);
        frame.resize(1200, 800);
        frame.show();
        QApplication::processEvents();
        const long before = bench::ResidentBytes();
        bench::EventLoopProbe probe;
        probe.Start();
        (void)korvane.OpenDocument(QString::fromStdString(file.string()));
        while (frame.List().Rows().IsReplaying()) {
            QApplication::processEvents(QEventLoop::AllEvents);
        }
        Figures result;
        result.shown = probe.ElapsedSeconds();
        result.longestPause = probe.LongestPauseMs() / 1e3;
        result.rows = frame.List().Rows().RowCount();
        result.residentBefore = before;
        result.residentAfter = bench::ResidentBytes();
        result.peakResident = bench::PeakResidentBytes();
        return result;
    });
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "korvane-open-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
        return 1;
    }
    const std::filesystem::path dir = pattern;
    const std::filesystem::path file = dir / "million.kov";
    (void)bench::InFreshProcess<int>([&] {
        WriteCapture(file, kRecords);
        return 0;
    });

    // Baseline: reading the file alone, without a window, in a fresh process.
    const double read = bench::InFreshProcess<double>([&] {
        return bench::BestSeconds(1, [&] {
            std::mutex lock;
            CKorvaneDoc doc(lock);
            StoredLineSettings lines;
            (void)CaptureFile::Open(file, doc, lines);
        });
    });

    const Figures figures = OpenInWindow(argc, argv, file);
    std::filesystem::remove(file);

    // Ten million records: the most the process holds while it opens them, beside the file's size
    // (a window that kept the file's image in memory would need at least that much more).
    const std::filesystem::path manyFile = dir / "ten-million.kov";
    (void)bench::InFreshProcess<int>([&] {
        WriteCapture(manyFile, kManyRecords);
        return 0;
    });
    const auto manyFileSize = static_cast<double>(std::filesystem::file_size(manyFile));
    const Figures many = OpenInWindow(argc, argv, manyFile);
    std::filesystem::remove_all(dir);
    std::printf(
        "window open: %zu records from a file, list full (%zu rows) in %.2f s (goal <= 1 s), "
        "longest event-loop pause %.1f ms (goal <= 50) | file read alone %.2f s | "
        "read/open %.2f\n",
        kRecords, figures.rows, figures.shown, figures.longestPause * 1e3, read,
        read / figures.shown);
    std::printf(
        "window open: %.0f bytes resident per record, document and list together, 16 "
        "of them data bytes (goal <= 64 beyond the data)\n",
        static_cast<double>(figures.residentAfter - figures.residentBefore) /
            static_cast<double>(kRecords));
    std::printf(
        "window open: %zu records (%zu rows) full in %.1f s, longest pause %.1f ms; peak "
        "resident %.0f MB (goal <= 1024) | file %.0f MB\n",
        kManyRecords, many.rows, many.shown, many.longestPause * 1e3,
        static_cast<double>(many.peakResident) / 1048576.0, manyFileSize / 1048576.0);
    return 0;
}
