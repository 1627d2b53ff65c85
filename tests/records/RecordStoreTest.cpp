#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "CommBits.h"
#include "RecordStore.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Bytes;
using test::RecordBytes;

struct StoredCase {
    const char* name;
    std::int32_t port;
    std::uint32_t comStatFlags, inQueue, outQueue, modemStatus, eventMask, errorMask;
    std::string warning;
    std::vector<std::uint8_t> bytes;
    bool buffer;  // a buffer, maybe empty
};

// Every field comes back as it went in, whether it fits the store's small fields or not.
TEST(RecordStore, EveryFieldComesBackAsItWentIn) {
    const std::vector<std::uint8_t> big(70'000, 0x5A);    // more bytes than a small entry counts
    const std::vector<std::uint8_t> huge(1 << 20, 0xA5);  // a block of its own
    const std::vector<StoredCase> cases = {
        {"small", 1, 0x01, 12, 3, 0xB0, event::kRxChar, 0, "", Bytes("AB\r\n"), true},
        {"no buffer", 2, 0, 0, 0, 0x10, event::kCts, 0, "", {}, false},
        {"empty buffer", 2, 0, 0, 0, 0, event::kRxChar, 0, "", {}, true},
        {"warning", 1, 0, 0, 0, 0, event::kErr, lineError::kOverrun, "Port lost: I/O error",
         Bytes("x"), true},
        {"port 256", 256, 0, 0, 0, 0, event::kRxChar, 0, "", Bytes("p"), true},
        {"negative port", -3, 0, 0, 0, 0, event::kRxChar, 0, "", Bytes("n"), true},
        {"large counts", 1, 0x1FF, 70'000, 0xFFFFFFFF, 0x1F0, 0x12345, 0xFFFF0000, "", Bytes("q"),
         true},
        {"long record", 1, 0, 0, 0, 0, event::kRxChar, 0, "", big, true},
        {"huge record", 1, 0, 0, 0, 0, event::kRxChar, 0, "SBB", huge, true},
    };
    RecordStore store;
    // The nine cases count up from -5 to 3, so negative, zero and positive ticks all pass through
    // the store.
    std::int64_t ticks = -5;
    for (const StoredCase& c : cases) {
        auto record = test::MakeRecord(c.port, c.eventMask, c.bytes, ticks++);
        record->comStatFlags = c.comStatFlags;
        record->inQueue = c.inQueue;
        record->outQueue = c.outQueue;
        record->modemStatus = c.modemStatus;
        record->errorMask = c.errorMask;
        record->warning = c.warning;
        // The "no buffer" case expects null data from a record made without bytes.
        // SetData(nullptr, 0) is there to give this one a buffer of length 0 instead, and the
        // store has to tell the two apart although neither holds a byte.
        if (c.buffer && c.bytes.empty()) {
            record->SetData(nullptr, 0);
        }
        (void)store.Append(*record);
    }
    ASSERT_EQ(store.End(), cases.size());
    ticks = -5;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const StoredCase& c = cases[i];
        SCOPED_TRACE(c.name);
        const auto record = store.Copy(i);
        EXPECT_EQ(record->port, c.port);
        EXPECT_EQ(record->comStatFlags, c.comStatFlags);
        EXPECT_EQ(record->inQueue, c.inQueue);
        EXPECT_EQ(record->outQueue, c.outQueue);
        EXPECT_EQ(record->modemStatus, c.modemStatus);
        EXPECT_EQ(record->eventMask, c.eventMask);
        EXPECT_EQ(record->errorMask, c.errorMask);
        EXPECT_EQ(record->warning, c.warning);
        // Has to come before the StartTicks check, which moves ticks on to the next case.
        EXPECT_EQ(record->startTicks, ticks);
        EXPECT_EQ(store.StartTicks(i), ticks++);
        EXPECT_EQ(record->data != nullptr, c.buffer);
        EXPECT_EQ(RecordBytes(*record), c.bytes);
        EXPECT_EQ(record->storedNumber, i);
    }
}

// A copy read into a record used before takes every field of the new one.
TEST(RecordStore, CopyIntoAReusedRecordLeavesNothingOfTheOldOne) {
    RecordStore store;
    auto first = test::MakeRecord(300, event::kErr, Bytes("first record"), 1);
    first->warning = "w";
    (void)store.Append(*first);
    (void)store.Append(*test::MakeRecord(2, event::kCts, {}, 2));
    // One record serves both reads. The first fills it with a port above 255, a warning and bytes;
    // the second record has neither warning nor bytes, so anything the second read failed to reset
    // would show below.
    CKovBloc into(0);
    store.CopyInto(0, into);
    store.CopyInto(1, into);
    EXPECT_EQ(into.port, 2);
    EXPECT_EQ(into.eventMask, event::kCts);
    EXPECT_EQ(into.warning, "");
    EXPECT_EQ(into.data, nullptr);
    EXPECT_EQ(into.startTicks, 2);
}

// Released records leave; the ones after them stay as they were, across many blocks.
TEST(RecordStore, ReleasingTheOldestKeepsTheRest) {
    RecordStore store;
    constexpr std::uint64_t kRecords = 200'000;  // several blocks of entries and of bytes
    for (std::uint64_t i = 0; i < kRecords; ++i) {
        const std::string text = "record " + std::to_string(i) + " ";
        (void)store.Append(
            *test::MakeRecord(1, event::kRxChar, Bytes(text), static_cast<std::int64_t>(i)));
    }
    // The number given is the first one kept: 0 to 149,999 go and 150,000 becomes First().
    store.ReleaseBefore(150'000);
    EXPECT_EQ(store.First(), 150'000u);
    store.ReleaseBefore(10);  // never back
    EXPECT_EQ(store.First(), 150'000u);
    // Samples seven records, 150,000, 157,919 and so on up to 197,514. The text holds the record's
    // own number, so a shift by even one record would show.
    for (std::uint64_t i = store.First(); i < kRecords; i += 7'919) {
        EXPECT_EQ(RecordBytes(*store.Copy(i)), Bytes("record " + std::to_string(i) + " "));
    }
    (void)store.Append(*test::MakeRecord(2, event::kRxChar, Bytes("after"), 1));
    // Releasing does not renumber: after 200,000 appends the next record is number 200,000,
    // however many have left.
    EXPECT_EQ(RecordBytes(*store.Copy(kRecords)), Bytes("after"));
}

// A run of weeks numbers records past where a table of blocks or a 32-bit count of warnings would
// end: numbering starts just before such a place, and records on both sides of it come back.
TEST(RecordStore, NumberingRunsPastEveryTablesEnd) {
    const struct {
        const char* name;
        std::uint64_t first;
    } cases[] = {
        {"entries' table (2^33)", (std::uint64_t{1} << 33) - 5},
        {"a 32-bit count of warnings", (std::uint64_t{1} << 32) - 5},
        {"a week at 100,000 records/s, thirty times", 30ull * 7 * 86'400 * 100'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordStore store(c.first);
        EXPECT_EQ(store.First(), c.first);
        for (int i = 0; i < 10; ++i) {
            auto record = test::MakeRecord(1, event::kErr, Bytes("r" + std::to_string(i)), i);
            record->warning = i % 2 == 0 ? "Line error: parity" : "";
            EXPECT_EQ(store.Append(*record), c.first + static_cast<std::uint64_t>(i));
        }
        store.ReleaseBefore(c.first + 7);
        ASSERT_EQ(store.First(), c.first + 7);
        ASSERT_EQ(store.End(), c.first + 10);
        for (int i = 7; i < 10; ++i) {
            const auto record = store.Copy(c.first + static_cast<std::uint64_t>(i));
            EXPECT_EQ(RecordBytes(*record), Bytes("r" + std::to_string(i)));
            EXPECT_EQ(record->warning, i % 2 == 0 ? "Line error: parity" : "");
            EXPECT_EQ(record->startTicks, i);
        }
    }
}

// Released records give back everything they held, their warnings and other large fields too:
// what stays is one block of each kind, those the newest record uses.
TEST(RecordStore, ReleasedRecordsFreeTheirWarnings) {
    RecordStore store;
    constexpr std::uint64_t kRecords = 200'000;  // several blocks of each kind
    for (std::uint64_t i = 0; i < kRecords; ++i) {
        auto record = test::MakeRecord(300, event::kErr, Bytes("parity error at byte 12"), 0);
        record->warning = "Line error: parity (record " + std::to_string(i) + ")";
        (void)store.Append(*record);
    }
    EXPECT_GT(store.HeldBlocks(), 12u);
    store.ReleaseBefore(kRecords - 1);
    EXPECT_EQ(store.HeldBlocks(), 4u);  // entries, extras, bytes, warnings
    const auto last = store.Copy(kRecords - 1);
    EXPECT_EQ(last->warning, "Line error: parity (record 199999)");
    EXPECT_EQ(last->port, 300);
}

}  // namespace
}  // namespace korvane
