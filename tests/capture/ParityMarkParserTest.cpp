/*
 * Feeds raw terminal input, in which FF introduces a mark, to a parser and checks the bytes, error
 * count and break count that come out. One parser serves all reads of a case, because a mark may
 * be split between them and its beginning has to be remembered.
 */
#include <gtest/gtest.h>

#include "ParityMarkParser.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::Hex;

struct MarkCase {
    std::vector<const char*> reads;  // raw bytes as they come, read by read
    const char* bytes;
    std::uint32_t errorBytes;
    std::uint32_t breaks;
};

class MarkParsing : public testing::TestWithParam<MarkCase> {};

TEST_P(MarkParsing, UndoesTheMarksAcrossReads) {
    ParityMarkParser parser;
    ReceiveBuffer out;
    ParityMarkParser::Marks total;
    for (const char* read : GetParam().reads) {
        const auto raw = Hex(read);
        const auto marks = parser.Feed(raw.data(), raw.size(), out);
        // Feed reports counts for its own call only, while out collects the bytes of all calls.
        total.errorBytes += marks.errorBytes;
        total.breaks += marks.breaks;
    }
    EXPECT_EQ(std::vector<std::uint8_t>(out.View().begin(), out.View().end()),
              Hex(GetParam().bytes));
    EXPECT_EQ(total.errorBytes, GetParam().errorBytes);
    EXPECT_EQ(total.breaks, GetParam().breaks);
}

// In the longest case FF 00 00 is a break, FF FF a real FF, and FF 00 33 the byte 33 with an
// error, leaving FF 33.
INSTANTIATE_TEST_SUITE_P(
    Table, MarkParsing,
    testing::Values(MarkCase{{"41 42 43"}, "41 42 43", 0, 0},
                    MarkCase{{"41 FF FF 42"}, "41 FF 42", 0, 0},     // a real FF
                    MarkCase{{"41 FF 00 5A 42"}, "41 5A 42", 1, 0},  // byte with an error
                    MarkCase{{"41 FF 00 00 42"}, "41 42", 0, 1},     // break
                    MarkCase{{"41 FF", "FF 42"}, "41 FF 42", 0, 0},  // split FF FF
                    MarkCase{{"FF", "00", "5A"}, "5A", 1, 0},        // split mark
                    MarkCase{{"FF 00", "00 FF FF FF 00 33"}, "FF 33", 1, 1},
                    MarkCase{{"FF 41"}, "FF 41", 0, 0}));  // not a mark

}  // namespace
}  // namespace korvane
