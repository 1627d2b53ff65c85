// What hostile or huge inputs cost, each measured at a size and at twice that size in the same
// run: a ratio near 2 is linear, near 4 quadratic.
// - reading a file of many class entries and references to them;
// - building the rows of a long line joined from small records (ASCII mode, no bloc length);
// - cutting one huge record into rows (binary mode, bloc length 1).
#include <malloc.h>

#include <cstdio>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "BenchSupport.h"
#include "ByteReader.h"
#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CaptureFileReader.h"
#include "HeadlessListControl.h"
#include "StoredLineSettings.h"
#include "VectorWriter.h"

namespace {

using namespace korvane;
using bench::BestSeconds;

void Body(VectorWriter& out, const std::string& data) {
    out.U32(1);
    out.U32(static_cast<std::uint32_t>(data.size()));
    out.Bytes(reinterpret_cast<const std::uint8_t*>(data.data()), data.size());
    for (int i = 0; i < 5; ++i) {
        out.U32(i == 3 ? 1 : 0);
    }
    out.U8(0);
    out.U32(0);
    out.U64(0);
}

// `classes` class entries, each with its record, then as many records that refer to the last
// class entry (the one a search from the first finds last).
std::vector<std::uint8_t> ClassEntryFile(std::uint32_t classes) {
    std::vector<std::uint8_t> bytes;
    VectorWriter out(bytes);
    out.U32(0);  // version 0: no settings, no frequency
    out.U16(0xFFFF);
    out.U32(2 * classes);
    for (std::uint32_t i = 0; i < classes; ++i) {
        out.U16(0xFFFF);
        out.U16(6);
        out.U16(8);
        out.Bytes(reinterpret_cast<const std::uint8_t*>("CKovBloc"), 8);
        Body(out, "x");
    }
    const std::uint32_t lastClass = 2 * classes - 1;  // entries are numbered class, record, ...
    for (std::uint32_t i = 0; i < classes; ++i) {
        out.U16(0x7FFF);
        out.U32(0x80000000U | lastClass);
        Body(out, "x");
    }
    return bytes;
}

double ReadSeconds(const std::vector<std::uint8_t>& image) {
    return BestSeconds(3, [&] {
        std::mutex lock;
        CKorvaneDoc doc(lock);
        StoredLineSettings lines;
        (void)CaptureFileReader::Read(image, doc, lines);
    });
}

// Seconds to show the capture in a mode with a bloc length.
double RowSeconds(CKorvaneDoc& doc, const char* mode, std::int32_t bloc) {
    return BestSeconds(3, [&] {
        HeadlessListControl list;
        CKorvaneView view(doc, list);
        view.SetAsciiBlocLength(bloc);
        view.SetBinaryBlocLength(bloc);
        (void)view.SetModeByName(mode);
        view.FinishReplay();
    });
}

double LongLineSeconds(std::size_t records) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    const std::string text = "0123456789";
    for (std::size_t i = 0; i < records; ++i) {
        auto record = std::make_unique<CKovBloc>(static_cast<std::int64_t>(i));
        record->port = 1;
        record->eventMask = 1;
        record->SetData(reinterpret_cast<const std::uint8_t*>(text.data()), 10);
        doc.AddCapturedRecord(std::move(record));
    }
    return RowSeconds(doc, "ascii", 0);
}

double HugeRecordSeconds(std::uint32_t length) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    for (const std::uint32_t size : {1U, length}) {
        auto record = std::make_unique<CKovBloc>(std::int64_t{0});
        record->port = 1;
        record->eventMask = 1;
        const std::vector<std::uint8_t> bytes(size, 0x41);
        record->SetData(bytes.data(), size);
        doc.AddCapturedRecord(std::move(record));
    }
    return RowSeconds(doc, "binary", 1);
}

void Print(const char* what, const char* unit, double size, double at, double atTwice) {
    std::printf("%-48s %8.0f %s: %8.2f ms | twice that: %8.2f ms | ratio %.2f (2 is linear)\n",
                what, size, unit, at * 1e3, atTwice * 1e3, atTwice / at);
}

}  // namespace

int main() {
    // Freed memory stays with the process, and each figure is taken after a warm-up at the larger
    // size: first touches of fresh pages (expensive on these machines) would otherwise weigh on
    // the larger size alone and hide what the algorithm costs.
    ::mallopt(M_MMAP_MAX, 0);
    ::mallopt(M_TRIM_THRESHOLD, -1);
    constexpr std::uint32_t kClasses = 160'000;
    (void)ReadSeconds(ClassEntryFile(2 * kClasses));
    Print("read: class entries and references to them", "entries", kClasses,
          ReadSeconds(ClassEntryFile(kClasses)), ReadSeconds(ClassEntryFile(2 * kClasses)));
    constexpr std::size_t kRecords = 500'000;
    (void)LongLineSeconds(2 * kRecords);
    Print("rows: a line joined from 10-byte records", "records", kRecords,
          LongLineSeconds(kRecords), LongLineSeconds(2 * kRecords));
    constexpr std::uint32_t kLength = 1 << 20;
    (void)HugeRecordSeconds(2 * kLength);
    Print("rows: one record cut at every byte", "bytes", kLength, HugeRecordSeconds(kLength),
          HugeRecordSeconds(2 * kLength));
    return 0;
}
