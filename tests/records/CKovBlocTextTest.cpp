/*
 * Checks the texts a CKovBloc gives for its event mask, error mask, line state and bytes. The
 * first three are driven by tables: a row supplies raw numbers, the test puts them into a fresh
 * record from MakeRecord, and the result has to match the expected text exactly, trailing spaces
 * included. The byte texts are checked with single cases, among them records that have nothing to
 * show.
 */
#include <gtest/gtest.h>

#include "CKovBloc.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Hex;
using test::MakeRecord;

struct MaskCase {
    std::uint32_t mask;
    const char* text;
};

class EventText : public testing::TestWithParam<MaskCase> {};

TEST_P(EventText, ShowsTheMaskAndTheNamedBitsInTheirOrder) {
    auto record = MakeRecord(1, GetParam().mask);
    EXPECT_EQ(record->GetEventText(), GetParam().text);
}

// The number is padded with zeros to four hex digits and grows for larger masks. Names come in a
// fixed order, not in bit order: EV_RING (0x0100) stands before EV_RLSD (0x0020). Bits without a
// name, such as 0x0004, show up in the number alone, while a mask of 0 gives EV_ERR.
INSTANTIATE_TEST_SUITE_P(
    Table, EventText,
    testing::Values(
        MaskCase{0x0009, " (0009)  EV_RXCHAR | EV_CTS |"}, MaskCase{0x0000, " (0000)  EV_ERR |"},
        MaskCase{0x0004, " (0004) "}, MaskCase{0x0040, " (0040) "},
        MaskCase{0x0081, " (0081)  EV_RXCHAR | EV_ERR |"},
        MaskCase{0x10001, " (10001)  EV_RXCHAR |"},
        MaskCase{0x01FF,
                 " (01FF)  EV_RXCHAR | EV_CTS | EV_DSR | EV_RING | EV_RLSD | EV_RXFLAG | EV_ERR |"},
        MaskCase{0xFFFF0200, " (FFFF0200) "}));

class ErrorText : public testing::TestWithParam<MaskCase> {};

TEST_P(ErrorText, ShowsTheMaskSpacePaddedAndTheErrorTexts) {
    auto record = MakeRecord(1, 1);
    record->errorMask = GetParam().mask;
    EXPECT_EQ(record->GetErrorText(), GetParam().text);
}

// Spacing around the bars differs from text to text and is part of the expected result. 0x9F1F has
// eleven bits set and yields eleven texts; 0x0020 and 0x10000 yield none.
INSTANTIATE_TEST_SUITE_P(
    Table, ErrorText,
    testing::Values(MaskCase{0x0000, " (   0) "},
                    MaskCase{0x000C, " (   C)  Parity Error | Frame Error |"},
                    MaskCase{0x0003, " (   3) CE_OVERRUN |CE_RXOVER |"},
                    MaskCase{0x10000, " (10000) "}, MaskCase{0x0020, " (  20) "},
                    MaskCase{0x9F1F,
                             " (9F1F)  Parity Error | Frame Error | CE_BREAK | CE_DNS | CE_IOE |"
                             " CE_MODE |CE_OOP Error|CE_OVERRUN |CE_PTO |CE_RXOVER |CE_TXFULL |"}));

struct StateCase {
    std::uint32_t modem;
    std::uint32_t flags;
    std::uint32_t in;
    std::uint32_t out;
    const char* text;
};

class StateText : public testing::TestWithParam<StateCase> {};

TEST_P(StateText, ShowsLinesFlagsAndQueueCounts) {
    const StateCase& c = GetParam();
    auto record = MakeRecord(1, 1);
    record->modemStatus = c.modem;
    record->comStatFlags = c.flags;
    record->inQueue = c.in;
    record->outQueue = c.out;
    EXPECT_EQ(record->GetStateText(), c.text);
}

// A set bit turns its letter into upper case: modem status 0x30 raises c and d, flags 0x28 raise x
// and e. The count 4000000000 is above the signed 32-bit range, so signed formatting would show it
// as negative.
INSTANTIATE_TEST_SUITE_P(Table, StateText,
                         testing::Values(StateCase{0, 0, 0, 0, "cdbr|cdrxyet 0 0 "},
                                         StateCase{0x30, 0x01, 12, 0, "CDbr|Cdrxyet 12 0 "},
                                         StateCase{0xF0, 0x7F, 1, 2, "CDBR|CDRXYET 1 2 "},
                                         StateCase{0x40, 0x28, 0, 300, "cdBr|cdrXyEt 0 300 "},
                                         StateCase{0, 0, 4000000000u, 0,
                                                   "cdbr|cdrxyet 4000000000 0 "}));

TEST(BytesText, HexAndTextOfData) {
    auto record = MakeRecord(1, 1, Hex("48 65 6C 6C 6F 0D 0A"));
    EXPECT_EQ(record->GetHexText(), "48 65 6C 6C 6F 0D 0A ");
    EXPECT_EQ(record->GetAsciiText(), "Hello..");
    auto small = MakeRecord(1, 1, Hex("41 0D 0A"));
    EXPECT_EQ(small->GetHexText(), "41 0D 0A ");
}

TEST(BytesText, ControlBytesBecomeFullStopsAndPrintableAsciiStays) {
    // In the C locale of the tests, bytes from 0x80 up are not printable characters either.
    auto record = MakeRecord(1, 1, Hex("00 09 7F 20 7E 80 E9 FF 61"));
    EXPECT_EQ(record->GetAsciiText(), "... ~...a");
    EXPECT_EQ(record->GetHexText(), "00 09 7F 20 7E 80 E9 FF 61 ");
}

TEST(BytesText, NoBytesGivesEmptyTexts) {
    auto none = MakeRecord(1, 1);
    EXPECT_EQ(none->GetHexText(), "");
    EXPECT_EQ(none->GetAsciiText(), "");

    auto emptyBuffer = MakeRecord(1, 1);
    emptyBuffer->SetData(nullptr, 0);
    EXPECT_EQ(emptyBuffer->GetHexText(), "");
    EXPECT_EQ(emptyBuffer->GetAsciiText(), "");

    auto lengthWithoutBuffer = MakeRecord(1, 1);
    // Only the length changes here, so a text built by trusting the length alone would read bytes
    // that were never supplied.
    lengthWithoutBuffer->length = 5;
    EXPECT_EQ(lengthWithoutBuffer->GetHexText(), "");
    EXPECT_EQ(lengthWithoutBuffer->GetAsciiText(), "");
}

}  // namespace
}  // namespace korvane
