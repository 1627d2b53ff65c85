// A framing its user describes: its description read (each wrong one named by line and field),
// stuffed frames unstuffed, and a capture cut by start, length, end, check and silence as
// described.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "AnalysedRows.h"
#include "ByteStuffing.h"
#include "CustomFramer.h"
#include "CustomFraming.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::AnalysedRows;
using test::Hex;
using test::RecordOf;

const LineSettings k9600{9600, 8, 'N', 1};

FrameOptions Described(const std::string& text) {
    FrameOptions options;
    options.protocol = FrameOptions::Protocol::Custom;
    std::string problem;
    EXPECT_TRUE(options.DescribeCustom(text, problem)) << problem;
    return options;
}

TEST(CustomFraming, ReadsEachSettingOfItsDescription) {
    std::string problem;
    const auto framing = CustomFraming::Parse(
        "# a frame of ours\n"
        "start AA 55\n"
        "length offset=2 size=2 order=little counts=after adjust=-1   # the size less one\n"
        "end 0D 0A; check CRC-16/MODBUS from=2 at=last order=big\n"
        "silence 2.5 ms\n",
        problem);
    ASSERT_TRUE(framing) << problem;
    EXPECT_EQ(framing->start, Hex("AA 55"));
    EXPECT_EQ(framing->end, Hex("0D 0A"));
    EXPECT_EQ(framing->stuffing, Stuffing::None);
    ASSERT_TRUE(framing->length);
    EXPECT_EQ(framing->length->offset, 2u);
    EXPECT_EQ(framing->length->size, 2);
    EXPECT_FALSE(framing->length->bigEndian);
    EXPECT_EQ(framing->length->counts, CustomFraming::Counts::After);
    EXPECT_EQ(framing->length->adjust, -1);
    ASSERT_TRUE(framing->check);
    EXPECT_STREQ(framing->check->calculator.Parameters().name, "CRC-16/MODBUS");
    EXPECT_EQ(framing->check->from, 2u);
    EXPECT_EQ(framing->check->at, CustomFraming::CheckAt::Last);
    EXPECT_TRUE(framing->check->bigEndian);
    EXPECT_EQ(framing->silenceMicroseconds, 2500);
    EXPECT_FALSE(framing->silenceCharacters);

    const auto byParameters = CustomFraming::Parse(
        "stuffing hdlc\ncheck width=16 poly=0x1021 init=0xFFFF refin=true refout=true "
        "xorout=0xFFFF\nsilence 4 chars",
        problem);
    ASSERT_TRUE(byParameters) << problem;
    EXPECT_EQ(byParameters->stuffing, Stuffing::Hdlc);
    EXPECT_EQ(byParameters->check->calculator.Parameters().polynomial, 0x1021u);
    EXPECT_EQ(byParameters->check->calculator.Parameters().finalXor, 0xFFFFu);
    EXPECT_EQ(byParameters->silenceCharacters, 4.0);
}

TEST(CustomFraming, AWrongDescriptionIsNamedByItsLineAndField) {
    const struct {
        const char* text;
        const char* problem;
    } cases[] = {
        {"strat AA",
         "line 1: unknown setting 'strat' (start, stuffing, length, end, check, "
         "silence)"},
        {"start AA\n\nstart 55", "line 3: start: is given twice (first on line 1)"},
        {"start A", "line 1: start: takes 1 to 16 hex bytes (05 64)"},
        {"start", "line 1: start: takes 1 to 16 hex bytes (05 64)"},
        {"end 0D ZZ", "line 1: end: takes 1 to 16 hex bytes (05 64)"},
        {"stuffing bytes", "line 1: stuffing: takes none, slip, cobs or hdlc"},
        {"length size=2", "line 1: length: offset is missing"},
        {"length offset=1 size=3", "line 1: length: size takes 1, 2 or 4"},
        {"length offset=x",
         "line 1: length: offset takes a number of bytes from the frame's "
         "first"},
        {"length offset=1 order=middle", "line 1: length: order takes big or little"},
        {"length offset=1 counts=words", "line 1: length: counts takes frame, after or payload"},
        {"length offset=1 adjust=70000",
         "line 1: length: adjust takes a number of bytes, below 65536 either way"},
        {"length offset=1 width=2",
         "line 1: length: unknown field 'width' (offset, size, order, counts, adjust)"},
        {"silence 1 ms\ncheck CRC-17",
         "line 2: check: unknown check 'CRC-17' (CRC-16/MODBUS, CRC-16/CCITT-FALSE, "
         "CRC-16/KERMIT, CRC-16/XMODEM, CRC-16/DNP, CRC-8, CRC-32, CRC-8/MSTP, CRC-16/X-25, "
         "CRC-32K, sum-8, XOR-8, LRC, or "
         "width=... poly=...)"},
        {"silence 1 ms\ncheck width=16 poly=0x8004",
         "line 2: check: poly must be odd (its "
         "lowest term is 1)"},
        {"silence 1 ms\ncheck width=16", "line 2: check: poly is missing"},
        {"silence 1 ms\ncheck CRC-8 width=8",
         "line 2: check: a check by name takes no CRC "
         "parameters"},
        {"silence 1 ms\ncheck CRC-8 at=middle",
         "line 2: check: at takes end (before the end bytes) or last (after them)"},
        {"silence 1 ms\ncheck", "line 2: check: takes a check's name or its parameters"},
        {"silence 1", "line 1: silence: takes a time: 3.5 chars or 2 ms"},
        {"silence -2 ms", "line 1: silence: takes a time: 3.5 chars or 2 ms"},
        {"silence 2 s", "line 1: silence: takes a time: 3.5 chars or 2 ms"},
        {"start C0\nstuffing slip",
         "line 2: stuffing: a stuffed frame begins and ends at its "
         "delimiters; it takes no start or end bytes"},
        {"start AA 55\nlength offset=1", "line 2: length: offset 1 falls inside the start bytes"},
        {"check CRC-8",
         "the description cuts no frames: give a start, a stuffing, a length, an "
         "end or a silence"},
        {"# nothing\n",
         "the description cuts no frames: give a start, a stuffing, a length, an "
         "end or a silence"},
    };
    for (const auto& c : cases) {
        std::string problem;
        EXPECT_FALSE(CustomFraming::Parse(c.text, problem)) << c.text;
        EXPECT_EQ(problem, c.problem) << c.text;
    }
}

TEST(ByteStuffing, UndoesEachStuffingByteByByte) {
    const struct {
        Stuffing stuffing;
        const char* stuffed;  // a frame's bytes between its delimiters
        const char* content;
        int badAt;  // -1 for a sound frame
    } cases[] = {
        {Stuffing::Slip, "01 DB DC 02 DB DD", "01 C0 02 DB", -1},
        {Stuffing::Slip, "DB DC DB DC", "C0 C0", -1},
        {Stuffing::Slip, "01 DB 05 02", "01 DB 05 02", 2},  // DB before neither DC nor DD
        {Stuffing::Slip, "01 02 DB", "01 02 DB", 2},        // DB with nothing after it
        {Stuffing::Hdlc, "01 7D 5E 02 7D 5D", "01 7E 02 7D", -1},
        {Stuffing::Hdlc, "7D 31 7D 33", "11 13", -1},
        {Stuffing::Hdlc, "01 7D", "01 7D", 1},
        {Stuffing::Cobs, "03 11 22 02 33", "11 22 00 33", -1},
        {Stuffing::Cobs, "01 01", "00", -1},
        {Stuffing::Cobs, "01 01 01", "00 00", -1},
        {Stuffing::Cobs, "03 11 22", "11 22", -1},
        {Stuffing::Cobs, "05 11 22", "05 11 22", 0},              // a code past the frame's end
        {Stuffing::Cobs, "02 11 04 22 33", "11 00 04 22 33", 2},  // the second code is wrong
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> out;
        const auto bad = byteStuffing::Unstuff(c.stuffing, Hex(c.stuffed), out);
        EXPECT_EQ(out, Hex(c.content)) << c.stuffed;
        EXPECT_EQ(bad ? static_cast<int>(*bad) : -1, c.badAt) << c.stuffed;
    }
    // A 254-byte block says so by code FF and needs no 00 after it.
    std::vector<std::uint8_t> block(255, 0x42);
    block[0] = 0xFF;
    std::vector<std::uint8_t> out;
    EXPECT_FALSE(byteStuffing::Unstuff(Stuffing::Cobs, block, out));
    EXPECT_EQ(out, std::vector<std::uint8_t>(254, 0x42));
}

// Records of port 1, each `{micros, hex}`.
std::vector<std::unique_ptr<CKovBloc>> Records(
    const std::vector<std::pair<std::int64_t, std::string>>& records) {
    std::vector<std::unique_ptr<CKovBloc>> made;
    for (const auto& [micros, hex] : records) {
        made.push_back(RecordOf(1, micros, Hex(hex)));
    }
    return made;
}

TEST(CustomFramer, CutsAndReadsFramesAsTheirDescriptionSays) {
    const struct {
        const char* description;
        std::vector<std::pair<std::int64_t, std::string>> records;
        std::vector<std::string> rows;
    } cases[] = {
        // SLIP: an escape cut between records, a damaged escape, a frame the line leaves open.
        {"stuffing slip\ncheck sum-8",
         {{100'000, "C0 01 02 03 06 C0 C0 01 DB"},
          {101'000, "DC C1 C0 01 DB 05 C0"},
          {102'000, "C0 04 04"}},
         {"1: payload 01 02 03, sum-8 06 good | ", "1: payload 01 C0, sum-8 C1 good | ",
          "1: 4 bytes | escape bad at offset 2, incomplete", "1: 3 bytes | incomplete"}},
        // COBS: zeros in the content, a code byte running past the frame.
        {"stuffing cobs",
         {{100'000, "03 11 22 02 33 00 02 01"}, {101'000, "00 05 11 22 00"}},
         {"1: payload 11 22 00 33 | ", "1: payload 01 | ",
          "1: 4 bytes | code byte bad at offset 0, incomplete"}},
        // HDLC: an escape at a record's end, a bad check, an escape that the flag aborts.
        {"stuffing hdlc\ncheck XOR-8",
         {{100'000, "7E 01 7D"}, {101'000, "5E 02 7D 5D 7E 7E 01 02 04 7E 7E 01 7D 7E"}},
         {"1: payload 01 7E 02, XOR-8 7D good | ",
          "1: payload 01 02, XOR-8 04 bad | XOR-8 bad (expected 03)",
          "1: 4 bytes | escape bad at offset 2, incomplete"}},
        // Start, length of the payload and a check after the length field; noise before a
        // start, and a frame the line ends too soon.
        {"start AA\nlength offset=1 size=1 counts=payload\ncheck sum-8 from=1",
         {{100'000, "FF AA 02 10 20 32 AA 01 05"}, {101'000, "07 AA 02 10"}},
         {"1: 1 bytes | incomplete", "1: start AA, length 2, payload 10 20, sum-8 32 good | ",
          "1: start AA, length 1, payload 05, sum-8 07 bad | sum-8 bad (expected 06)",
          "1: 3 bytes | incomplete"}},
        // Start and end bytes; a frame that runs into the next start is cut by its end only.
        {"start 3A\nend 0D 0A",
         {{100'000, "3A 41 42 0D 0A 3A 43"}, {101'000, "0D 0A 0D"}},
         {"1: start 3A, payload 41 42 | ", "1: start 3A, payload 43 | ",
          "1: 1 bytes | incomplete"}},
        // End bytes with the check after them.
        {"end 0D\ncheck XOR-8 at=last",
         {{100'000, "11 22 0D 33 44 0D"}, {101'000, "0D"}},
         {"1: payload 11 22, XOR-8 33 bad | XOR-8 bad (expected 3E)",
          "1: payload 44, XOR-8 0D bad | XOR-8 bad (expected 49)"}},
        // A frame too short to hold its check is incomplete; one of the check alone is checked.
        {"check CRC-16/MODBUS\nsilence 10 ms",
         {{100'000, "05"}, {200'000, "FF FF"}, {300'000, "01 03 00 00 00 02 C4 0B"}},
         {"1: 1 bytes | incomplete", "1: payload none, CRC-16/MODBUS FF FF good | ",
          "1: payload 01 03 00 00 00 02, CRC-16/MODBUS C4 0B good | "}},
        // Start bytes alone: a frame runs to the next start, or to the silence.
        {"start 7F 7F\nsilence 10 ms",
         {{100'000, "7F 7F 01 7F 7F 7F 02"}, {101'000, "03"}, {200'000, "04 7F 7F 05"}},
         {"1: start 7F 7F, payload 01 | ", "1: start 7F 7F, payload 7F 02 03 | ",
          "1: 1 bytes | incomplete", "1: start 7F 7F, payload 05 | "}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AnalysedRows(Described(c.description), k9600, Records(c.records), false), c.rows)
            << c.description;
    }
}

TEST(CustomFramer, ALengthFieldTellsTheFrameSizeEachWayItCounts) {
    const struct {
        const char* description;
        const char* line;  // one record
        std::vector<std::string> frames;
    } cases[] = {
        {"length offset=0 size=1 counts=frame", "04 01 02 03 02 09", {"04 01 02 03", "02 09"}},
        {"start AA\nlength offset=1 size=2 order=big counts=after",
         "AA 00 02 11 22 AA 00 00",
         {"AA 00 02 11 22", "AA 00 00"}},
        {"length offset=0 size=1\nend 0D\ncheck XOR-8",
         "02 11 22 31 0D 00 00 0D",
         {"02 11 22 31 0D", "00 00 0D"}},
        {"length offset=0 size=2 order=little counts=frame",
         "05 00 AA BB CC 03 00 01",
         {"05 00 AA BB CC", "03 00 01"}},
        {"length offset=0 size=1 counts=frame adjust=-2",
         "07 01 02 03 04 04 01",
         {"07 01 02 03 04", "04 01"}},
        {"length offset=1 size=4 counts=after", "FF 00 00 00 01 EE", {"FF 00 00 00 01 EE"}},
        // A length that tells less than the fields' own bytes ends its frame at the field.
        {"length offset=0 size=1 counts=frame\ncheck sum-8", "01 02 02", {"01 !", "02 02"}},
        // A frame the line leaves short of its length.
        {"length offset=0 size=1 counts=frame", "05 01 02", {"05 01 02 !"}},
    };
    for (const auto& c : cases) {
        const FrameOptions options = Described(c.description);
        CustomFramer framer(options.custom, INT64_MAX);
        const auto bytes = Hex(c.line);
        ByteRun run;
        run.values = bytes.data();
        run.count = static_cast<std::uint32_t>(bytes.size());
        run.times = {0, 0, 1};
        std::vector<Frame> cut;
        framer.AddRun(run, cut);
        framer.Finish(cut);
        std::vector<std::string> frames;
        for (const Frame& frame : cut) {
            std::string text;
            for (const std::uint8_t byte : frame.bytes) {
                char pair[4];
                std::snprintf(pair, sizeof pair, "%02X ", byte);
                text += pair;
            }
            text.pop_back();
            frames.push_back(text + (frame.incomplete ? " !" : "") +
                             (frame.checkFailed ? " ?" : ""));
        }
        EXPECT_EQ(frames, c.frames) << c.description;
    }
}

// Frames of Modbus RTU by the silence between them and their CRCs: the same frames as the
// Modbus RTU framer cuts.
TEST(CustomFramer, ADescriptionOfModbusRtuCutsTheFramesOfModbusRtu) {
    const std::vector<std::pair<std::int64_t, std::string>> records{
        {100'000, "01 03 00 00 00 02 C4 0B"},  // a request in one record
        {120'000, "01 03 04 00 01"},           // its response in two
        {122'000, "00 02 2A 32"},
        {300'000, "01 03 00 00 00 01 84 0A"},
        {400'000, "01 03 00 00 00 02 C4 0C"},  // a CRC that does not hold
        {500'000, "01 03 00 00 00 02 C4 0B"},
    };
    const std::vector<std::string> expected{
        "01 03 00 00 00 02 C4 0B", "01 03 04 00 01 00 02 2A 32", "01 03 00 00 00 01 84 0A",
        "01 03 00 00 00 02 C4 0C bad", "01 03 00 00 00 02 C4 0B"};
    FrameOptions modbus;
    for (const FrameOptions& options :
         {modbus, Described("check CRC-16/MODBUS at=end order=little\nsilence 3.5 chars")}) {
        std::array<FrameSplitter::Port, 2> ports{};
        ports[0] = {1, k9600};
        FrameAnalyzer analyzer(options, ports, 1'000'000);
        std::vector<AnalysedFrame> rows;
        std::uint64_t number = 0;
        for (const auto& record : Records(records)) {
            analyzer.Add(number++, *record, rows);
        }
        analyzer.Finish(rows);
        std::vector<std::string> frames;
        for (const AnalysedFrame& row : rows) {
            frames.push_back(frameCells::Bytes(row) +
                             ((row.status & frameStatus::kCheckBad) != 0 ? " bad" : ""));
        }
        EXPECT_EQ(frames, expected) << FrameOptions::NameOf(options.protocol);
    }
}

}  // namespace
}  // namespace korvane
