#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "CKorvaneDoc.h"
#include "CKorvaneView.h"
#include "CommBits.h"
#include "CopiedRows.h"
#include "RecordingListControl.h"
#include "RowBuilder.h"
#include "Sanitized.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Bytes;
using test::MakeRecord;
using test::RecordBytes;
using Records = std::vector<std::unique_ptr<CKovBloc>>;

std::unique_ptr<CKovBloc> Record(std::int32_t port, std::uint32_t events, const std::string& text,
                                 std::int64_t ticks, const std::string& warning = {}) {
    auto record = MakeRecord(port, events, Bytes(text), ticks);
    record->warning = warning;
    record->inQueue = static_cast<std::uint32_t>(ticks % 7);
    record->modemStatus = 0x30;
    return record;
}

constexpr std::uint32_t kChar = event::kRxChar;

// A sanitizer keeps freed memory aside and backs records with the heap: its figures say nothing
// of the rows' own.
using test::kSanitized;

// A figure of this process's memory from /proc/self/status ("VmRSS", "VmHWM"), in bytes.
std::optional<std::size_t> StatusBytes(const std::string& name) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(name + ":", 0) == 0) {
            return std::stoull(line.substr(name.size() + 1)) * 1024;
        }
    }
    return std::nullopt;
}

// Starts the peak resident memory (VmHWM) again from the memory resident now; false where the
// kernel does not let it.
bool ResetPeakResident() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return static_cast<bool>(clear);
}

// Captures whose rows join, cut, clear and keep records whole in every mode.
Records Capture(int which) {
    Records records;
    std::int64_t t = 1000;
    auto add = [&](std::int32_t port, std::uint32_t events, const std::string& text,
                   const std::string& warning = {}) {
        records.push_back(Record(port, events, text, t++, warning));
    };
    switch (which) {
        case 0:  // lines across records, line ends in pairs and alone
            for (const char* text : {"AB", "C\r", "\nDE", "F\r\n\r\nG", "\n", "HIJ\rK", "\r"}) {
                add(1, kChar, text);
            }
            break;
        case 1:  // both directions taking turns, some joins between them
            for (int i = 0; i < 12; ++i) {
                add(1 + (i / 2) % 2, kChar, "req" + std::to_string(i) + (i % 3 == 0 ? "\n" : ""));
            }
            break;
        case 2:  // long runs cut at the bloc lengths
            for (int i = 0; i < 30; ++i) {
                add(1, kChar, "0123456");
            }
            add(1, kChar, std::string(200, 'x'));
            break;
        case 3:  // warnings joined in and pieces cut off rows that have some
            add(1, kChar, "one", "w1");
            add(1, kChar, "two\r\nthree", "w2");
            add(1, kChar | event::kRxFlag, "four\n", "w3");
            add(1, kChar, std::string(60, 'y'), "w4");
            break;
        case 4:  // a line error clears the rows in ASCII and binary mode
            add(1, kChar, "before\n");
            add(2, kChar, "other");
            add(1, kChar | event::kErr, "bad\nbytes");
            add(1, kChar, "after");
            break;
        case 5: {  // events without bytes, empty buffers, values beyond the small fields
            add(1, event::kCts, "");
            auto empty = MakeRecord(1, kChar, {}, t++);
            empty->SetData(nullptr, 0);
            records.push_back(std::move(empty));
            add(1, kChar, "x\n");
            auto large = Record(300, kChar, "far port", t++);
            large->inQueue = 70'000;
            records.push_back(std::move(large));
            add(300, kChar, " joined\r\nand cut");
            add(2, event::kRing | event::kDsr, "");
            break;
        }
        default: {  // random records from a small alphabet, line ends frequent
            std::mt19937 random(static_cast<unsigned>(which));
            const std::string alphabet = "ab\r\n";
            for (int i = 0; i < 400; ++i) {
                std::string text(random() % 12, ' ');
                for (char& c : text) {
                    c = alphabet[random() % alphabet.size()];
                }
                const std::uint32_t events = random() % 9 == 0    ? event::kCts
                                             : random() % 25 == 0 ? kChar | event::kErr
                                                                  : kChar;
                add(1 + static_cast<std::int32_t>(random() % 5 == 0), events, text,
                    random() % 30 == 0 ? "w" : "");
            }
        }
    }
    return records;
}

void ExpectSameRows(const CKorvaneView& view, const Records& expected) {
    ASSERT_EQ(view.RowCount(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("row " + std::to_string(i));
        const CKovBloc row = view.RowAt(i);
        const CKovBloc& want = *expected[i];
        EXPECT_EQ(row.port, want.port);
        EXPECT_EQ(row.eventMask, want.eventMask);
        EXPECT_EQ(row.errorMask, want.errorMask);
        EXPECT_EQ(row.comStatFlags, want.comStatFlags);
        EXPECT_EQ(row.inQueue, want.inQueue);
        EXPECT_EQ(row.outQueue, want.outQueue);
        EXPECT_EQ(row.modemStatus, want.modemStatus);
        EXPECT_EQ(row.startTicks, want.startTicks);
        EXPECT_EQ(row.warning, want.warning);
        EXPECT_EQ(row.HasBytes(), want.HasBytes());
        EXPECT_EQ(RecordBytes(row), RecordBytes(want));
    }
}

struct ModeCase {
    CKorvaneView::DisplayMode mode;
    std::int32_t asciiBloc, binaryBloc;
};

// Rows that refer to the capture's store are, field for field, the rows the builder makes of
// copies of their own: in every mode, at the default and at short bloc lengths, replayed after a
// rebuild and shown live as records arrive.
TEST(CompactRows, RowsAreTheRecordsTheyWouldBeAsCopies) {
    const ModeCase modes[] = {{CKorvaneView::kExpert, 48, 16},
                              {CKorvaneView::kAscii, 48, 16},
                              {CKorvaneView::kBinary, 48, 16},
                              {CKorvaneView::kAscii, 5, 16},
                              {CKorvaneView::kBinary, 48, 3}};
    for (int which = 0; which < 10; ++which) {
        for (const ModeCase& m : modes) {
            SCOPED_TRACE("capture " + std::to_string(which) + ", mode " + std::to_string(m.mode) +
                         ", blocs " + std::to_string(m.asciiBloc) + "/" +
                         std::to_string(m.binaryBloc));
            test::CopiedRows owned;
            RowBuilder builder(owned);
            builder.SetRules(CKorvaneView::RulesOf(m.mode, m.asciiBloc, m.binaryBloc));
            for (const auto& record : Capture(which)) {
                builder.AddRecord(std::make_unique<CKovBloc>(*record));
            }

            std::mutex applicationLock;
            CKorvaneDoc doc(applicationLock);
            test::RecordingListControl control;
            CKorvaneView view(doc, control);
            view.SetAsciiBlocLength(m.asciiBloc);
            view.SetBinaryBlocLength(m.binaryBloc);
            (void)view.SetModeByName(m.mode == CKorvaneView::kExpert  ? "expert"
                                     : m.mode == CKorvaneView::kAscii ? "ascii"
                                                                      : "binary");
            view.SetTimeBudget(std::chrono::hours(1));
            for (auto& record : Capture(which)) {
                doc.AddCapturedRecord(std::move(record));
                view.OnUpdate();  // live, one record at a time
            }
            ExpectSameRows(view, owned.rows);
            view.RebuildDisplay();
            view.FinishReplay();
            ExpectSameRows(view, owned.rows);
        }
    }
}

// One record of 2 MiB shown in binary mode with a bloc length of 1 is 2 Mi rows, each referring
// to its byte in the store: making them needs at most a few bytes per row beyond a few copies of
// the record (a record of its own for every row cut, and a list of them all, took about 180
// bytes per row). Every row reads as the piece it is.
TEST(CompactRows, OneHugeRecordCostsAFewBytesPerRow) {
    if (kSanitized) {
        GTEST_SKIP() << "a sanitizer's memory figures are not the program's";
    }
    constexpr std::size_t kLength = 2u << 20;
    std::string bytes(kLength, 'x');
    for (std::size_t i = 0; i < kLength; i += 1000) {
        bytes[i] = static_cast<char>('0' + i / 1000 % 10);
    }
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.AddCapturedRecord(MakeRecord(1, kChar, Bytes("a"), 10));
    doc.AddCapturedRecord(MakeRecord(1, kChar, Bytes(bytes), 20));
    test::RecordingListControl control;
    CKorvaneView view(doc, control);
    view.SetBinaryBlocLength(1);
    view.OnExpertMode();
    view.FinishReplay();
    const std::optional<std::size_t> before = StatusBytes("VmRSS");
    if (!before || !ResetPeakResident()) {
        GTEST_SKIP() << "the kernel gives no peak resident memory that can be reset";
    }
    view.OnBinaryMode();
    view.FinishReplay();
    const std::optional<std::size_t> peak = StatusBytes("VmHWM");
    ASSERT_TRUE(peak);
    // "a", then the record joined onto it and cut after every byte.
    ASSERT_EQ(view.RowCount(), 1 + kLength);
    EXPECT_LE(*peak - *before, 4 * kLength + 12 * view.RowCount());
    for (const std::size_t row : {std::size_t{1}, std::size_t{2}, std::size_t{1001}, kLength}) {
        SCOPED_TRACE("row " + std::to_string(row));
        const CKovBloc piece = view.RowAt(row);
        EXPECT_EQ(RecordBytes(piece), Bytes(bytes.substr(row - 1, 1)));
        EXPECT_EQ(piece.warning, "SBB");
        EXPECT_EQ(piece.startTicks, 20);
        EXPECT_EQ(piece.port, 1);
        EXPECT_EQ(piece.eventMask, kChar);
    }
    EXPECT_EQ(RecordBytes(view.RowAt(0)), Bytes("a"));
}

// The rows keep the store they refer to when the document lets it go (a new capture, an opened
// file), until the list is rebuilt: the list may be painted in between.
TEST(CompactRows, RowsOutliveTheCaptureTheyWereMadeOf) {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    test::RecordingListControl control;
    CKorvaneView view(doc, control);
    view.OnExpertMode();
    for (int i = 0; i < 3000; ++i) {
        doc.AddCapturedRecord(Record(1, kChar, "row " + std::to_string(i), i));
    }
    view.RebuildDisplay();
    view.FinishReplay();
    ASSERT_EQ(view.RowCount(), 3000u);
    doc.DeleteContents();
    EXPECT_EQ(RecordBytes(view.RowAt(2999)), Bytes("row 2999"));
    EXPECT_EQ(view.CellText(1234, 4).substr(0, 11), "72 6F 77 20");
    view.OnUpdate();  // the list follows the new, empty capture
    EXPECT_EQ(view.RowCount(), 0u);
}

}  // namespace
}  // namespace korvane
