/*
 * Checks how a captured record becomes the text of a display row, with no view involved. The time
 * cell depends on the document as well as on the record: the first captured record is time zero
 * and counterFrequency is the divisor, so the tests set these up before they compare strings.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "CKorvaneDoc.h"
#include "RowCells.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Hex;
using test::MakeRecord;

class RowCellsTest : public testing::Test {
  protected:
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
};

TEST_F(RowCellsTest, TimeIsSecondsSinceTheFirstRecordInTwelveCharacters) {
    const auto row = MakeRecord(1, 1, {}, 5'000);
    EXPECT_EQ(rowCells::TimeText(*row, doc), " 0.000000000");  // no record in the document yet

    // With time zero at tick 1'000'000'000 and 10^9 ticks a second, 2'500'000'000 gives 1.5
    // seconds. Tick 500'000'000 lies before time zero and gives -0.5, the minus taking the place
    // of the leading blank.
    doc.counterFrequency = 1'000'000'000;
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 1'000'000'000));
    struct {
        std::int64_t ticks;
        const char* text;
    } cases[] = {{1'000'000'000, " 0.000000000"},
                 {2'500'000'000, " 1.500000000"},
                 {1'000'000'001, " 0.000000001"},
                 {500'000'000, "-0.500000000"},
                 {12'346'678'901'234, "12345.678901234"}};
    for (const auto& c : cases) {
        EXPECT_EQ(rowCells::TimeText(*MakeRecord(1, 1, {}, c.ticks), doc), c.text);
    }
    doc.counterFrequency = 3'579'545;
    EXPECT_EQ(rowCells::TimeText(*MakeRecord(1, 1, {}, 1'000'000'000 + 2 * 3'579'545), doc),
              " 2.000000000");
    // Exact halves round to the even digit, as printf does; wide values keep every digit.
    doc.counterFrequency = 1024;
    // 1 / 1024 is 0.0009765625 and goes down to the even 2; 3 / 1024 is 0.0029296875 and goes up
    // to the even 8. For INT64_MAX the expected fraction is all zeros, although the exact quotient
    // ends in about .499.
    const struct {
        std::int64_t ticks;
        const char* text;
    } exact[] = {{1'000'000'000 + 1, " 0.000976562"},
                 {1'000'000'000 + 3, " 0.002929688"},
                 {1'000'000'000 - 3, "-0.002929688"},
                 {INT64_MAX, "9007199253764429.000000000"}};
    for (const auto& c : exact) {
        EXPECT_EQ(rowCells::TimeText(*MakeRecord(1, 1, {}, c.ticks), doc), c.text);
    }
    // A damaged frequency from a file is never a divisor: no time at all.
    for (const std::int64_t damaged : {std::int64_t{0}, std::int64_t{-1}, INT64_MIN}) {
        doc.counterFrequency = damaged;
        EXPECT_EQ(rowCells::TimeText(*MakeRecord(1, 1, {}, 2'500'000'000), doc), "");
    }
}

TEST_F(RowCellsTest, RowTextIsTheEightCellsSeparatedByTabs) {
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 0));
    auto row = MakeRecord(2, 0x0081, Hex("41 0D"), 250'000'000);
    row->errorMask = 0x0008;
    row->warning = "9600 6-E-0";
    row->modemStatus = 0x10;
    row->inQueue = 2;
    EXPECT_EQ(rowCells::RowText(*row, doc),
              "2\t (0081)  EV_RXCHAR | EV_ERR |\t (   8)  Frame Error |\tCdbr|cdrxyet 2 0 \t"
              "41 0D \tA.\t9600 6-E-0\t 0.250000000");
    // The cells are numbered 0 to 7, so 8 and -1 lie just outside and give empty text.
    EXPECT_EQ(rowCells::CellText(*row, 8, doc), "");
    EXPECT_EQ(rowCells::CellText(*row, -1, doc), "");
}

}  // namespace
}  // namespace korvane
