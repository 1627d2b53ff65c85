// Row-model ingest of one million records in each display mode, beside cloning the same records
// alone; and the cell texts of one screenful at ten million rows, beside the same at forty rows.
#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "HeadlessListControl.h"

namespace {

using namespace korvane;
using bench::BestSeconds;

constexpr std::size_t kRecords = 1'000'000;

// Traffic of two ports: 16-byte records, a line end in every fourth one.
std::vector<std::unique_ptr<CKovBloc>> Traffic(std::size_t count) {
    std::vector<std::unique_ptr<CKovBloc>> records;
    records.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i) * 1000);
        // Ports change every three records and line ends come every fourth, so the two patterns
        // drift against each other and repeat after 12 records: records 3 and 11 end a line on
        // port 2, record 7 on port 1.
        record->port = 1 + static_cast<int>((i / 3) % 2);
        record->eventMask = event::kRxChar;
        // These are 15 characters; the one appended next makes the 16 that SetData is told to
        // read.
        std::string text = "MEAS:VOLT? 1234";
        text += i % 4 == 3 ? '\n' : ' ';
        record->SetData(reinterpret_cast<const std::uint8_t*>(text.data()), 16);
        records.push_back(std::move(record));
    }
    return records;
}

// There is no branch for kAscii, so that measurement runs in whatever mode a new view starts in.
double Ingest(CKorvaneView::DisplayMode mode,
              const std::vector<std::unique_ptr<CKovBloc>>& records) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    HeadlessListControl list;
    return BestSeconds(3, [&] {
        CKorvaneView view(doc, list);
        if (mode == CKorvaneView::kExpert) {
            view.OnExpertMode();
        } else if (mode == CKorvaneView::kBinary) {
            view.OnBinaryMode();
        }
        for (const auto& record : records) {
            // AddRecord takes ownership, so each run feeds it clones and leaves the originals for
            // the next run and mode. The cloning is therefore part of the measured time, which is
            // why main times it alone as well.
            view.AddRecord(record->Clone());
        }
    });
}

// Seconds to build the texts of 40 rows of 8 cells at the end of a display of `rows` rows.
double Screenful(std::size_t rows, int repeats) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.AddCapturedRecord(std::make_unique<CKovBloc>(0));
    HeadlessListControl list;
    CKorvaneView view(doc, list);
    view.OnExpertMode();
    for (std::size_t i = 0; i < rows; ++i) {
        auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i));
        record->eventMask = event::kRxChar;
        record->port = 1;
        static const std::uint8_t bytes[4] = {'a', 'b', '\r', '\n'};
        record->SetData(bytes, 4);
        view.AddRecord(std::move(record));
    }
    // The sum is used in the return value, so the CellText calls can't be dropped as having no
    // effect.
    std::size_t characters = 0;
    const double seconds = BestSeconds(3, [&] {
        for (int r = 0; r < repeats; ++r) {
            // The subtraction is unsigned, so fewer than 40 rows would wrap around. With 40 rows
            // it starts at row 0, with 10,000,000 at row 9,999,960.
            for (std::size_t row = rows - 40; row < rows; ++row) {
                for (int column = 0; column < 8; ++column) {
                    characters += view.CellText(row, column).size();
                }
            }
        }
    });
    return characters == 0 ? 0 : seconds / repeats;
}

}  // namespace

int main() {
    const auto records = Traffic(kRecords);
    // The copies are destroyed inside the lambda, so freeing them counts towards this baseline
    // too.
    const double cloning = BestSeconds(3, [&] {
        std::vector<std::unique_ptr<CKovBloc>> copies;
        copies.reserve(records.size());
        for (const auto& record : records) {
            copies.push_back(record->Clone());
        }
    });
    std::printf("row model ingest of %zu records of 16 bytes (clone alone: %.0f records/s)\n",
                kRecords, kRecords / cloning);
    const struct {
        CKorvaneView::DisplayMode mode;
        const char* name;
    } modes[] = {{CKorvaneView::kExpert, "expert"},
                 {CKorvaneView::kAscii, "ascii"},
                 {CKorvaneView::kBinary, "binary"}};
    for (const auto& m : modes) {
        const double seconds = Ingest(m.mode, records);
        // The ratio is the share of ingest time that cloning alone would take: 0.1 s of cloning in
        // 0.4 s of ingest prints 0.25.
        std::printf("  %-6s %10.0f records/s | clone/ingest %.2f\n", m.name, kRecords / seconds,
                    cloning / seconds);
    }
    // Forty rows is the smallest display Screenful accepts. A 40/10M ratio near 1 means that the
    // cost of a cell text does not grow with the number of rows.
    const double small = Screenful(40, 2000);
    const double large = Screenful(10'000'000, 2000);
    std::printf(
        "cell texts of one screenful (40 rows x 8 cells): %.1f us at 10,000,000 rows | %.1f us at "
        "40 rows | "
        "40/10M %.2f\n",
        large * 1e6, small * 1e6, small / large);
    return 0;
}
