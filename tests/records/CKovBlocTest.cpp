/*
 * Exercises the record that holds a run of serial bytes with its port, masks, warning and times,
 * from construction through copying and joining to cutting. CanAppend decides whether two records
 * may be joined, and Append adds the second one's bytes to the first. SplitAt and
 * SplitAfterLineEnd shorten the record to its head and return the rest as a new record, or null
 * when there is no rest to give. The length, not the buffer pointer, tells how many bytes a record
 * has.
 */
#include <gtest/gtest.h>

#include "CKovBloc.h"
#include "CommBits.h"
#include "FakeTickCounter.h"
#include "ScopedTickCounter.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Bytes;
using test::Hex;
using test::MakeRecord;
using test::RecordBytes;

TEST(CKovBlocConstruction, DefaultRecordIsStampedByTheCounterAndEmpty) {
    test::FakeTickCounter counter(123456789);
    // Installs the fake counter before the record is built, since the default constructor reads
    // the time. Start and end get the same reading.
    ScopedTickCounter scoped(counter);
    const CKovBloc record;
    EXPECT_EQ(record.startTicks, 123456789);
    EXPECT_EQ(record.endTicks, 123456789);
    EXPECT_EQ(record.data, nullptr);
    EXPECT_EQ(record.length, 0u);
    EXPECT_EQ(record.warning, "");
    EXPECT_EQ(record.port, 0);
    EXPECT_EQ(record.eventMask | record.errorMask | record.modemStatus | record.comStatFlags |
                  record.inQueue | record.outQueue,
              0u);
}

TEST(CKovBlocConstruction, CopyCopiesEveryFieldAndOwnsItsBytes) {
    auto source = MakeRecord(3, 0x0081, Hex("01 02 03"), 50);
    source->endTicks = 70;
    source->warning = "w";
    // Three neighbouring fields get 1, 2 and 3, so that a copy which mixes them up would show.
    source->comStatFlags = 1;
    source->inQueue = 2;
    source->outQueue = 3;
    source->modemStatus = 0x30;
    source->errorMask = 0x0008;
    const auto copy = source->Clone();
    source->data[0] = 0xFF;  // the copy has bytes of its own
    EXPECT_EQ(RecordBytes(*copy), Hex("01 02 03"));
    EXPECT_EQ(copy->port, 3);
    EXPECT_EQ(copy->eventMask, 0x0081u);
    EXPECT_EQ(copy->errorMask, 0x0008u);
    EXPECT_EQ(copy->warning, "w");
    EXPECT_EQ(copy->comStatFlags, 1u);
    EXPECT_EQ(copy->inQueue, 2u);
    EXPECT_EQ(copy->outQueue, 3u);
    EXPECT_EQ(copy->modemStatus, 0x30u);
    EXPECT_EQ(copy->startTicks, 50);
    EXPECT_EQ(copy->endTicks, 70);
}

TEST(CKovBlocConstruction, CopyOfAnEmptyNonNullBufferHasNoBuffer) {
    CKovBloc record(0);
    record.SetData(nullptr, 0);
    ASSERT_NE(record.data, nullptr);  // SetData with 0 bytes leaves an empty, non-null buffer
    // The copy makes a buffer only for a length above zero. An empty record may thus have a null
    // or a non-null pointer, and code that asks whether there are bytes must go by the length.
    const CKovBloc copy(record);
    EXPECT_EQ(copy.data, nullptr);
    EXPECT_EQ(copy.length, 0u);
}

TEST(CKovBlocConstruction, CopyAfterSplitTakesOnlyTheCountedBytes) {
    auto record = MakeRecord(1, 1, Bytes("ABCDEF"));
    // The record now counts two bytes, AB, out of the six it was made with. The copy has to follow
    // the count, or CDEF would come back.
    auto rest = record->SplitAt(2);
    const CKovBloc copy(*record);
    EXPECT_EQ(RecordBytes(copy), Bytes("AB"));
}

struct CanAppendCase {
    std::int32_t port1;
    std::uint32_t mask1;
    std::int32_t port2;
    std::uint32_t mask2;
    bool expected;
};

class CKovBlocCanAppend : public testing::TestWithParam<CanAppendCase> {};

// In the table a join needs equal ports, bit 0x0001 in both masks, and no bit outside 0x0003 in
// either. So 0x0001 with 0x0003 joins, while 0x0002 fails for want of 0x0001, and 0x0081 and
// 0x0009 fail for their extra bits.
TEST_P(CKovBlocCanAppend, JoinsOnlyPlainCharacterRecordsOfOnePort) {
    const CanAppendCase& c = GetParam();
    const auto first = MakeRecord(c.port1, c.mask1);
    const auto next = MakeRecord(c.port2, c.mask2);
    EXPECT_EQ(first->CanAppend(*next), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, CKovBlocCanAppend,
                         testing::Values(CanAppendCase{1, 0x0001, 1, 0x0001, true},
                                         CanAppendCase{1, 0x0001, 1, 0x0003, true},
                                         CanAppendCase{1, 0x0003, 1, 0x0001, true},
                                         CanAppendCase{1, 0x0001, 2, 0x0001, false},
                                         CanAppendCase{1, 0x0001, 1, 0x0000, false},
                                         CanAppendCase{1, 0x0000, 1, 0x0001, false},
                                         CanAppendCase{1, 0x0001, 1, 0x0002, false},
                                         CanAppendCase{1, 0x0081, 1, 0x0001, false},
                                         CanAppendCase{1, 0x0001, 1, 0x0009, false}));

TEST(CKovBlocAppend, JoinsBytesAndWarningsAndTakesTheTimeOfTheAppendedRecord) {
    auto first = MakeRecord(1, 1, Hex("01 02"), 100);
    first->warning = "one";
    first->errorMask = 4;
    auto next = MakeRecord(1, 1, Hex("03 04 05"), 250);
    next->warning = "two";
    next->errorMask = 8;
    // Bytes and warnings are strung together without a separator, and the end time moves to 250
    // while the start stays at 100. The error masks are not merged: the result is 4, not 4 | 8 =
    // 12.
    first->Append(*next);
    EXPECT_EQ(RecordBytes(*first), Hex("01 02 03 04 05"));
    EXPECT_EQ(first->warning, "onetwo");
    EXPECT_EQ(first->startTicks, 100);
    EXPECT_EQ(first->endTicks, 250);
    EXPECT_EQ(first->errorMask, 4u);
    EXPECT_EQ(RecordBytes(*next), Hex("03 04 05"));  // the appended record is unchanged
}

TEST(CKovBlocAppend, AppendingRecordsWithoutBytesKeepsTheBytes) {
    auto first = MakeRecord(1, 1, {}, 1);
    auto empty = MakeRecord(1, 1, {}, 2);
    empty->warning = "x";
    // Neither side has bytes here, so the length stays 0, but the warning is still taken over.
    first->Append(*empty);
    EXPECT_EQ(first->length, 0u);
    EXPECT_EQ(first->warning, "x");
    auto withBytes = MakeRecord(1, 1, Bytes("AB"), 3);
    first->Append(*withBytes);
    EXPECT_EQ(RecordBytes(*first), Bytes("AB"));
    EXPECT_EQ(first->endTicks, 3);
}

TEST(CKovBlocSplitAt, PositionAtOrPastTheEndOrNoBytesGivesNothing) {
    auto record = MakeRecord(1, 1, Bytes("ABC"));
    // A cut at 3 of 3 bytes would leave an empty rest, so null is returned and the record stays
    // whole. The same holds for position 0 of an empty record below.
    EXPECT_EQ(record->SplitAt(3), nullptr);
    EXPECT_EQ(record->SplitAt(0xFFFFFFFF), nullptr);  // a negative bloc length never cuts
    EXPECT_EQ(RecordBytes(*record), Bytes("ABC"));
    auto empty = MakeRecord(1, 1);
    EXPECT_EQ(empty->SplitAt(0), nullptr);
}

// The joined record is ABCDEF, begun at 10 and last extended at 20; the cut at 4 leaves ABCD and
// returns EF. The piece starts and ends at 20, the end time of the joined record, not at its start
// of 10. Port, event mask and error mask go along, while the modem status, queue counts and flags
// of the piece are zero.
TEST(CKovBlocSplitAt, PieceCarriesSbbTheLastJoinedTimeAndOnlyTheMasks) {
    auto record = MakeRecord(2, 0x0003, Bytes("ABC"), 10);
    record->comStatFlags = 1;
    record->inQueue = 5;
    record->outQueue = 6;
    record->modemStatus = 0x30;
    record->errorMask = 0x0004;
    record->warning = "w";
    auto next = MakeRecord(2, 0x0001, Bytes("DEF"), 20);
    record->Append(*next);
    auto piece = record->SplitAt(4);
    // Has to be ASSERT, since the lines below dereference the piece.
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(RecordBytes(*record), Bytes("ABCD"));
    EXPECT_EQ(RecordBytes(*piece), Bytes("EF"));
    EXPECT_EQ(piece->warning, "SBB");
    EXPECT_EQ(piece->startTicks, 20);
    EXPECT_EQ(piece->endTicks, 20);
    EXPECT_EQ(piece->port, 2);
    EXPECT_EQ(piece->eventMask, 0x0003u);
    EXPECT_EQ(piece->errorMask, 0x0004u);
    EXPECT_EQ(piece->comStatFlags | piece->inQueue | piece->outQueue | piece->modemStatus, 0u);
    EXPECT_EQ(record->warning, "w");
}

TEST(CKovBlocSplitAt, AtZeroMovesEveryByte) {
    auto record = MakeRecord(1, 1, Bytes("AB"));
    // Position 0 is a valid cut as long as there are bytes: the record remains, with length 0, and
    // the piece takes everything.
    auto piece = record->SplitAt(0);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(record->length, 0u);
    EXPECT_EQ(RecordBytes(*piece), Bytes("AB"));
}

struct LineEndCase {
    const char* bytes;
    // Left empty in the cases without a split, where the test returns before reading it.
    const char* kept;
    const char* rest;  // nullptr: no split
};

class CKovBlocSplitAfterLineEnd : public testing::TestWithParam<LineEndCase> {};

// A line end is 0D or 0A together with one directly following 0D or 0A, in whatever order, even
// the same byte twice. So 0D 0A 0D 0A is cut after the first pair, while in 41 0D 42 the 42 ends
// it after one byte. A line end that closes the record gives null, because nothing follows it.
TEST_P(CKovBlocSplitAfterLineEnd, CutsAfterTheFirstLineEnd) {
    const LineEndCase& c = GetParam();
    auto record = MakeRecord(1, 1, Hex(c.bytes));
    auto rest = record->SplitAfterLineEnd();
    if (c.rest == nullptr) {
        EXPECT_EQ(rest, nullptr);
        EXPECT_EQ(RecordBytes(*record), Hex(c.bytes));
        return;
    }
    ASSERT_NE(rest, nullptr);
    EXPECT_EQ(RecordBytes(*record), Hex(c.kept));
    EXPECT_EQ(RecordBytes(*rest), Hex(c.rest));
    EXPECT_EQ(rest->warning, "SBB");
}

INSTANTIATE_TEST_SUITE_P(
    Table, CKovBlocSplitAfterLineEnd,
    testing::Values(LineEndCase{"41 42 0D 0A 43 44", "41 42 0D 0A", "43 44"},
                    LineEndCase{"41 42 0A 0A 43 44", "41 42 0A 0A", "43 44"},
                    LineEndCase{"41 42 0A 0D 43 44", "41 42 0A 0D", "43 44"},
                    LineEndCase{"41 42 0D 0D 43 44", "41 42 0D 0D", "43 44"},
                    LineEndCase{"41 42 0D 0A 0D 0A 43 44", "41 42 0D 0A", "0D 0A 43 44"},
                    LineEndCase{"41 0D 42 0A 43", "41 0D", "42 0A 43"},
                    LineEndCase{"0A 41 42", "0A", "41 42"}, LineEndCase{"41 42 0D 0A", "", nullptr},
                    LineEndCase{"41 42 0D", "", nullptr}, LineEndCase{"41 42 43 44", "", nullptr}));

TEST(CKovBlocSplitAfterLineEnd, RecordWithoutBytesGivesNothing) {
    auto record = MakeRecord(1, 1);
    EXPECT_EQ(record->SplitAfterLineEnd(), nullptr);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A record read into again keeps only what was assigned last, in its buffer while it has room.
TEST(CKovBlocAssignData, ShorterThenLongerBytesEachReadBackExactly) {
    CKovBloc record(0);
    const std::uint8_t first[] = {1, 2, 3, 4, 5, 6};
    const std::uint8_t second[] = {9, 8};
    const std::uint8_t third[] = {7, 7, 7, 7, 7, 7, 7, 7, 7, 7};
    record.AssignData(first, sizeof first);
    // Only the address is kept, to compare after the next assignment; the record still owns the
    // buffer.
    const std::uint8_t* buffer = record.data.get();
    record.AssignData(second, sizeof second);
    EXPECT_EQ(record.data.get(), buffer);  // no new buffer
    EXPECT_EQ(std::vector<std::uint8_t>(record.data.get(), record.data.get() + record.length),
              std::vector<std::uint8_t>(second, second + sizeof second));
    // Each byte gives two digits and a space, the last one too. None of the old 3, 4, 5, 6 may
    // show behind the two new bytes.
    EXPECT_EQ(record.GetHexText(), "09 08 ");
    // Ten bytes are more than the six first assigned, so the buffer may have to be replaced and
    // its address is not compared again.
    record.AssignData(third, sizeof third);
    EXPECT_EQ(record.GetHexText(), "07 07 07 07 07 07 07 07 07 07 ");
    // Assigning nothing leaves a non-null buffer with length 0, so HasBytes cannot rely on the
    // pointer.
    record.AssignData(third, 0);
    EXPECT_NE(record.data, nullptr);
    EXPECT_EQ(record.length, 0u);
    EXPECT_FALSE(record.HasBytes());
}

}  // namespace
}  // namespace korvane
