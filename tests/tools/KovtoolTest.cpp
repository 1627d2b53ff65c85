#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <sstream>

#include "CKorvaneDoc.h"
#include "CaptureFileWriter.h"
#include "CommBits.h"
#include "FileImage.h"
#include "KovtoolRun.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::FileImage;

using Result = test::KovtoolResult;

// The arguments start at the command, such as "dump", with no program name in front. An empty list
// is a legal input and stands for a call without arguments.
Result Kovtool(const std::vector<std::string>& args) {
    return test::RunKovtool(args);
}

// Two records a quarter of a second apart at 1 GHz: a line error with a detection warning on
// COM1, then "OK\r\n" on COM2 with CTS and DSR on and 4 bytes in the input queue.
FileImage SmallCapture() {
    // Other tests patch or cut this image at fixed offsets, so its layout must not shift: header 0
    // to 17, counter frequency 18 to 25, record count 26 to 27, class entry 28 to 41, first record
    // 42 to 93, second record from 94. A change here means recomputing the offsets 18, 40, 60 and
    // 94 used below.
    FileImage image;
    // Numbers are little-endian: 00 4B 00 00 is 0x4B00, or 19200, and the next bytes 07 02 00 are
    // what info prints as 7-E-0. The group appears twice, once for each channel.
    image.HexBytes("02 00 00 00 00 4B 00 00 07 02 00 00 4B 00 00 07 02 00").U64(1'000'000'000);
    image.U16(2).ClassEntry(6);
    // The order of a record is port, byte count, the bytes, three 32-bit fields of which the
    // second is the input queue, event, error, a length-prefixed warning, modem lines and counter
    // value. This record has no bytes, so nothing stands between its count of 0 and the three
    // fields.
    image.U32(1).U32(0).U32(0).U32(0).U32(0).U32(0x0080).U32(0x0004);
    image.U8(11).Text("19200 7-E-0").U32(0).U64(7'000'000'000);
    // The first record of a file carries the full class entry; each later one starts with the two
    // bytes 01 80 instead.
    image.HexBytes("01 80").U32(2).U32(4).Text("OK\r\n").U32(0).U32(4).U32(0).U32(0x0001).U32(0);
    // With the frequency at 1,000,000,000, the difference from the first record is 250,000,000
    // ticks, which dump shows as 0.250000000. Modem value 0x30 is CTS (0x10) plus DSR (0x20), the
    // two capitals in "CDbr".
    image.U8(0).U32(0x30).U64(7'250'000'000);
    return image;
}

// A capture of received bytes, one record for each (port, text), a microsecond apart.
std::vector<std::uint8_t> TextCapture(
    const std::vector<std::pair<std::int32_t, std::string>>& records) {
    // Declared before the document that is constructed with it, so that it is destroyed after it.
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    std::int64_t ticks = 1'000;
    for (const auto& [port, text] : records) {
        doc.AddCapturedRecord(test::MakeRecord(port, event::kRxChar, test::Bytes(text), ticks));
        ticks += 1'000;
    }
    StoredLineSettings lines;
    test::MemorySink sink;
    (void)CaptureFileWriter::Write(doc, lines, sink);
    // The sink holds the whole file in memory; callers store it with KovtoolTest::Write or edit it
    // first.
    return sink.bytes;
}

// The cells of each line that dump printed, split at TAB.
std::vector<std::vector<std::string>> DumpRows(const std::string& out) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string>& cells = rows.emplace_back();
        std::istringstream fields(line);
        // getline yields no cell after a final TAB, so a line whose last column is empty comes
        // back one cell short: "a", TAB, "b", TAB gives two cells. Empty columns in the middle are
        // kept. Code that reads the last column must check the size first.
        for (std::string cell; std::getline(fields, cell, '\t');) {
            cells.push_back(cell);
        }
    }
    return rows;
}

// Each test gets its own fixture object and so its own directory, which lets several tests reuse
// names such as small.kov and cut.kov.
class KovtoolTest : public testing::Test {
  protected:
    // Returns the full path as a string because the tests need it twice: as an argument and inside
    // the expected error messages, which quote it.
    std::string Write(const std::string& name, const std::vector<std::uint8_t>& bytes) {
        test::WriteFile(dir / name, bytes);
        return (dir / name).string();
    }
    test::TempDir dir;
};

TEST_F(KovtoolTest, DumpPrintsOneTabSeparatedLinePerRecord) {
    const std::string path = Write("small.kov", SmallCapture().bytes());
    // The same text is expected with and without the option, which fixes expert as the default
    // mode.
    for (const auto& args : {std::vector<std::string>{"dump", path},
                             std::vector<std::string>{"dump", "--mode", "expert", path}}) {
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "");
        EXPECT_EQ(r.out,
                  "1\t (0080)  EV_ERR |\t (   4)  Parity Error |\tcdbr|cdrxyet 0 0 \t\t\t"
                  "19200 7-E-0\t 0.000000000\n"
                  "2\t (0001)  EV_RXCHAR |\t (   0) \tCDbr|cdrxyet 4 0 \t4F 4B 0D 0A \tOK..\t\t"
                  " 0.250000000\n");
    }
}

// A frequency of 0 or below is a damaged value: no time is shown (never "inf" or "-nan"), and
// standard error says why, once.
TEST_F(KovtoolTest, DamagedCounterFrequencyShowsNoTimeAndSaysSoOnce) {
    for (const std::int64_t damaged : {std::int64_t{0}, std::int64_t{-5}}) {
        auto bytes = SmallCapture().bytes();
        for (int i = 0; i < 8; ++i) {
            // Overwrites the frequency at offsets 18 to 25, lowest byte first. The cast to
            // unsigned comes before the shift so that -5 is spread as its two's complement
            // pattern, FB followed by seven FF bytes.
            bytes[18 + i] =
                static_cast<std::uint8_t>(static_cast<std::uint64_t>(damaged) >> (8 * i));
        }
        const std::string path = Write("zero.kov", bytes);
        const Result r = Kovtool({"dump", path});
        EXPECT_EQ(r.status, 0);
        EXPECT_EQ(r.err, "kovtool: " + path + ": the counter frequency in the file, " +
                             std::to_string(damaged) + ", is damaged: times are not shown\n");
        // Only the Time column changes: its TAB stays and nothing follows it, so the number of
        // columns is the same as in a file with a good frequency. The status also stays 0, as the
        // records themselves are readable.
        EXPECT_EQ(r.out,
                  "1\t (0080)  EV_ERR |\t (   4)  Parity Error |\tcdbr|cdrxyet 0 0 \t\t\t"
                  "19200 7-E-0\t\n"
                  "2\t (0001)  EV_RXCHAR |\t (   0) \tCDbr|cdrxyet 4 0 \t4F 4B 0D 0A \tOK..\t\t\n");
    }
}

TEST_F(KovtoolTest, DamagedOrMissingFilePrintsOneLineOnStandardErrorOnly) {
    auto bytes = SmallCapture().bytes();
    // The first record ends at byte 93, so the file stops exactly where the next one should begin
    // although the count still says 2. The intact first record is not printed either: dump gives
    // no rows at all for a file it cannot finish.
    bytes.resize(94);  // the second record's entry is missing
    const std::string path = Write("cut.kov", bytes);
    Result r = Kovtool({"dump", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kovtool: " + path + ": unexpected end of file at byte 94\n");

    auto badClass = SmallCapture().bytes();
    // Offset 40 is the seventh letter of the class name, the x in CKovBlxc. The expected message
    // names byte 28, where the class entry begins, and not the altered byte.
    badClass[40] = 'x';
    r = Kovtool({"info", Write("class.kov", badClass)});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kovtool: " + (dir / "class.kov").string() +
                         ": bad class (class CKovBlxc) at byte 28\n");

    r = Kovtool({"dump", (dir / "missing.kov").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "kovtool: " + (dir / "missing.kov").string() +
                         ": cannot open: No such file or directory\n");
}

// A file cut short: the frames of the records before the damage are printed, then the error.
// Seventy Modbus polls a second apart, each answered a tenth of a second later; the file ends
// inside the last response, so the last request is left with nothing to tell its fate.
TEST_F(KovtoolTest, FramesOfADamagedFileArePrintedUpToTheDamage) {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.counterFrequency = 1'000'000'000;
    for (std::int64_t poll = 0; poll < 70; ++poll) {
        // Poll 0 is at 1 s, so the counter value is never 0. The response follows 100,000,000
        // ticks later, which is 0.1 s at the frequency set above.
        const std::int64_t second = (poll + 1) * 1'000'000'000;
        doc.AddCapturedRecord(
            test::MakeRecord(1, event::kRxChar, test::Hex("01 03 00 00 00 02 C4 0B"), second));
        doc.AddCapturedRecord(test::MakeRecord(
            2, event::kRxChar, test::Hex("01 03 04 00 01 00 0A 2B F4"), second + 100'000'000));
    }
    StoredLineSettings lines;
    test::MemorySink sink;
    (void)CaptureFileWriter::Write(doc, lines, sink);
    const auto response = test::Hex("01 03 04 00 01 00 0A 2B F4");
    // All seventy responses are identical, so the search must run from the end to find the one in
    // the last record.
    const auto last =
        std::find_end(sink.bytes.begin(), sink.bytes.end(), response.begin(), response.end());
    ASSERT_NE(last, sink.bytes.end());
    const auto bytesAt = last - sink.bytes.begin();  // where the record's bytes should be
    // Four of the nine response bytes remain. The error is still expected at the start of the
    // nine, because the position reported is where the read of the record's bytes began.
    sink.bytes.erase(last + 4, sink.bytes.end());    // inside the last response's bytes
    const std::string path = Write("cut.kov", sink.bytes);

    const Result r = Kovtool({"frames", path});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, "kovtool: " + path + ": unexpected end of file at byte " +
                         std::to_string(bytesAt) + "\n");
    const auto rows = DumpRows(r.out);
    // Seventy requests and seventy responses would be 140 rows. The last response is cut and the
    // last request has no known outcome, so neither is printed: 69 pairs make 138.
    ASSERT_EQ(rows.size(), 138U) << r.out;
    for (std::size_t row = 0; row < rows.size(); ++row) {
        ASSERT_EQ(rows[row].size(), 8U) << r.out;
        // Each poll prints its request before its response, so even rows belong to port 1 and odd
        // rows to port 2. The response bytes 00 01 00 0A are the two registers shown as 0x0001 and
        // 0x000A.
        const bool request = row % 2 == 0;
        EXPECT_EQ(rows[row][0], request ? "1" : "2");
        EXPECT_EQ(rows[row][5],
                  request ? "Read Holding Registers unit 1, 0x0000 x 2" : "unit 1: 0x0001, 0x000A");
        EXPECT_EQ(rows[row][6], "");
    }
}

TEST_F(KovtoolTest, InfoDescribesHeaderSettingsAndRecords) {
    Result r = Kovtool({"info", Write("small.kov", SmallCapture().bytes())});
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "file: " + (dir / "small.kov").string() +
                         "\n"
                         "header version: 2\n"
                         "channel 1: 19200 7-E-0\n"
                         "channel 2: 19200 7-E-0\n"
                         "counter frequency: 1000000000\n"
                         "records: 2\n"
                         "record schema: 6\n"
                         "started: not stored\n");

    FileImage old;
    // Four bytes of version 0 and two bytes of record count 0 make a complete file of that
    // version; it has no line settings, which info reports as not stored.
    old.HexBytes("00 00 00 00 00 00");
    r = Kovtool({"info", Write("old.kov", old.bytes())});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("header version: 0\nchannel 1: not stored\nchannel 2: not stored\n"),
              std::string::npos);
    EXPECT_NE(r.out.find("records: 0\nrecord schema: none (no records)\n"), std::string::npos);

    // A file of no bytes counts as an empty capture and not as a damaged one, so the status is 0.
    r = Kovtool({"info", Write("empty.kov", {})});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("empty file (0 bytes)"), std::string::npos);
}

TEST_F(KovtoolTest, ConvertOfACurrentFileGivesTheSameBytes) {
    const auto original = SmallCapture().bytes();
    const std::string in = Write("small.kov", original);
    const std::string out = (dir / "copy.kov").string();
    const Result r = Kovtool({"convert", in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    // Equality of every byte also shows that convert adds no start block to a capture that had
    // none.
    EXPECT_EQ(test::ReadFile(out), original);
}

TEST_F(KovtoolTest, ConvertWritesOldFilesInTheCurrentFormat) {
    // Version 1 at 1200 7-E-0, one record of schema 3 with its 4-byte field.
    FileImage old;
    // B0 04 is 0x04B0, or 1200. A version 1 header goes straight from the two line settings to the
    // record count 01 00, with no frequency between them.
    old.HexBytes("01 00 00 00 B0 04 00 00 07 02 00 B0 04 00 00 07 02 00 01 00");
    old.ClassEntry(3).HexBytes(
        "02 00 00 00 01 00 00 00 41 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00"
        " 01 57 DD DD DD DD");
    const std::string out = (dir / "new.kov").string();
    ASSERT_EQ(Kovtool({"convert", Write("old.kov", old.bytes()), out}).status, 0);
    FileImage expected;
    // The record is unchanged up to its warning, 01 57. The old trailing DD DD DD DD is dropped,
    // and twelve zero bytes take its place: four for the modem lines and eight for the counter
    // value, neither of which is taken from the old field.
    expected.HexBytes("02 00 00 00 B0 04 00 00 07 02 00 B0 04 00 00 07 02 00")
        .U64(1'000'000'000)  // this machine's frequency, which the old file did not hold
        .U16(1)
        .ClassEntry(6)
        .HexBytes(
            "02 00 00 00 01 00 00 00 41 00 00 00 00 01 00 00 00 00 00 00 00 01 00 00 00"
            " 00 00 00 00 01 57 00 00 00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(test::ReadFile(out), expected.bytes());
}

TEST_F(KovtoolTest, ConvertOfADamagedFileWritesNothing) {
    auto bytes = SmallCapture().bytes();
    // Byte 60 lies inside the first record, which runs from 42 to 93. The output file must not
    // even be created, so an input that fails to load leaves no partial result behind.
    bytes.resize(60);
    const std::string out = (dir / "out.kov").string();
    const Result r = Kovtool({"convert", Write("cut.kov", bytes), out});
    EXPECT_EQ(r.status, 1);
    EXPECT_FALSE(std::filesystem::exists(out));
}

// COM1 sends "AB" then "\r\nCDEFG", COM2 reports a DSR change in between, at 1 kHz.
FileImage ModesCapture() {
    FileImage image;
    image.DefaultHeader().U16(3).ClassEntry(6);
    image.Body6(1, "AB", 0).HexBytes("01 80");
    // Event 0x0010 is the DSR change and 0x20 the DSR line being on. The record has no received
    // bytes, so it gets a row in expert mode only and does not split COM1's bytes in the other
    // modes.
    image.U32(2).U32(0).U32(0).U32(0).U32(0).U32(0x0010).U32(0).U8(0).U32(0x20).U64(500'000'000);
    image.HexBytes("01 80").Body6(1, "\r\nCDEFG", 1'000'000'000);
    return image;
}

TEST_F(KovtoolTest, DumpShowsTheRowsOfEachMode) {
    const std::string path = Write("modes.kov", ModesCapture().bytes());
    // COM1's nine bytes are 41 42 0D 0A 43 44 45 46 47. ASCII mode ends a row after 0D 0A and a
    // bloc of 3 then cuts CDEFG into CDE and FG; binary mode with 3 cuts 3, 3 and 3 without regard
    // to line ends, and 0 turns cutting off. In these cases SBB marks the rows that begin in the
    // middle of a captured record.
    struct {
        std::vector<std::string> args;
        std::vector<std::string> hexa;  // the Hexa cell of each row
        std::vector<std::string> warnings;
    } cases[] = {
        {{"--mode", "expert"}, {"41 42 ", "", "0D 0A 43 44 45 46 47 "}, {"", "", ""}},
        {{"--mode", "ascii"}, {"41 42 0D 0A ", "43 44 45 46 47 "}, {"", "SBB"}},
        {{"--mode", "ascii", "--ascii-bloc", "3"},
         {"41 42 0D 0A ", "43 44 45 ", "46 47 "},
         {"", "SBB", "SBB"}},
        {{"--mode", "binary", "--binary-bloc", "3"},
         {"41 42 0D ", "0A 43 44 ", "45 46 47 "},
         {"", "SBB", "SBB"}},
        {{"--mode", "binary", "--binary-bloc", "0"}, {"41 42 0D 0A 43 44 45 46 47 "}, {""}},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"dump"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back(path);
        const Result r = Kovtool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> hexa;
        std::vector<std::string> warnings;
        for (const std::vector<std::string>& cells : DumpRows(r.out)) {
            // Stops the test before cells 4 and 6 are read from a row that is too short.
            ASSERT_EQ(cells.size(), 8u);
            hexa.push_back(cells[4]);
            warnings.push_back(cells[6]);
        }
        EXPECT_EQ(hexa, c.hexa) << testing::PrintToString(c.args);
        EXPECT_EQ(warnings, c.warnings) << testing::PrintToString(c.args);
    }
}

// COM1 sends "AB", then "X" with a framing error, COM2 "CD\r\n", COM1 "EF", at 1 GHz.
FileImage ClearingCapture() {
    FileImage image;
    image.DefaultHeader().U16(4).ClassEntry(6);
    image.Body6(1, "AB", 0).HexBytes("01 80");
    // Event 0x81 joins EV_ERR (0x80) and EV_RXCHAR (0x01), so this one record carries both a byte
    // and an error; the error value is the 4 that dump prints as Parity Error. Its own byte 58 is
    // cleared together with the rows before it.
    image.U32(1).U32(1).Text("X").U32(0).U32(0).U32(0).U32(0x81).U32(0x0004);
    image.U8(0).U32(0).U64(1000);
    image.HexBytes("01 80").Body6(2, "CD\r\n", 2000);
    image.HexBytes("01 80").Body6(1, "EF", 3000);
    return image;
}

// The error record clears the rows of the ASCII and binary modes: only what follows it is shown,
// with times still counted from the capture's first record.
TEST_F(KovtoolTest, DumpShowsOnlyTheRowsAfterTheLastClearingError) {
    const std::string path = Write("clearing.kov", ClearingCapture().bytes());
    // The record at 2000 ticks shows 0.000002000 in all three modes. If time were counted from the
    // first row still shown, ASCII and binary modes would start at zero.
    struct {
        const char* mode;
        std::vector<std::string> rows;  // Port, Hexa and Time of each row
    } cases[] = {
        {"expert",
         {"1|41 42 | 0.000000000", "1|58 | 0.000001000", "2|43 44 0D 0A | 0.000002000",
          "1|45 46 | 0.000003000"}},
        {"ascii", {"2|43 44 0D 0A | 0.000002000", "1|45 46 | 0.000003000"}},
        {"binary", {"2|43 44 0D 0A | 0.000002000", "1|45 46 | 0.000003000"}},
    };
    for (const auto& c : cases) {
        const Result r = Kovtool({"dump", "--mode", c.mode, path});
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> rows;
        for (const std::vector<std::string>& cells : DumpRows(r.out)) {
            ASSERT_EQ(cells.size(), 8u);
            rows.push_back(cells[0] + "|" + cells[4] + "|" + cells[7]);
        }
        EXPECT_EQ(rows, c.rows) << c.mode;
    }
}

// The same two records with the block that says when the capture started: 2023-11-14 22:13:20 UTC
// when the counter read 7 s.
FileImage SmallCaptureWithStart() {
    FileImage image = SmallCapture();
    // The start block comes after the last record and holds nanoseconds since 1970 followed by the
    // counter value at that moment. 1,700,000,000 s is 22:13:20, and the first record's counter is
    // also 7,000,000,000, so it falls exactly on the start and the second a quarter of a second
    // later.
    image.HexBytes("4B 4F 52 56 57 41 4C 4C 01 00").U64(1'700'000'000'000'000'000ULL);
    image.U64(7'000'000'000);
    return image;
}

// dump's filters give the rows the window's filter shows: by port, kind and bytes.
TEST_F(KovtoolTest, DumpFiltersByPortKindAndBytes) {
    const std::string path = Write("small.kov", SmallCapture().bytes());
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> ports;  // the Port cell of each row printed
    };
    const std::vector<Case> cases = {
        {{"--port", "2"}, {"2"}},
        {{"--match", ""}, {"1", "2"}},  // an empty text matches every row, as in the window
        {{"--kind", "errors"}, {"1"}},
        {{"--kind", "data"}, {"2"}},
        {{"--kind", "modem"}, {}},
        {{"--kind", "modem,errors"}, {"1"}},
        {{"--match-hex", "0D 0A"}, {"2"}},
        {{"--match-hex", "4B ?? 0A"}, {"2"}},
        {{"--match", "ok"}, {}},
        {{"--match", "ok", "--ignore-case"}, {"2"}},
        {{"--match", "OK..", "--port", "2"}, {"2"}},
        {{"--match", "OK", "--port", "1"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"dump"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        // Reads the option and its value, so each case needs at least two options.
        SCOPED_TRACE(args[1] + " " + args[2]);
        const Result r = Kovtool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> ports;
        for (const auto& cells : DumpRows(r.out)) {
            ports.push_back(cells.at(0));
        }
        EXPECT_EQ(ports, c.ports);
    }
}

// A match that runs across rows of one port prints every row it touches, however many rows of
// the other port lie between, and each row once, in order.
TEST_F(KovtoolTest, DumpMatchKeepsEveryRowThatAMatchAcrossRowsTouches) {
    std::vector<std::pair<std::int32_t, std::string>> records = {{1, "xx$GP"}};
    for (int i = 0; i < 20; ++i) {
        // These rows contain $GP too, but a match is sought within one port's bytes, so $GPRMC on
        // port 2 can neither complete nor break the $GPGGA of port 1.
        records.emplace_back(2, "$GPRMC\r\n");
    }
    records.emplace_back(1, "GGA,1\r\nOK\r");
    records.emplace_back(2, "none");
    records.emplace_back(1, "\nno");
    const std::string path = Write("nmea.kov", TextCapture(records));
    struct Case {
        std::vector<std::string> options;
        std::vector<std::string> texts;  // the Text cell of each row printed
    };
    // The hex pattern starts in "GGA,1" with its line end, covers OK and CR, and finishes with the
    // LF that arrives after port 2's "none", so three rows print; the "no" after that LF is not
    // touched and stays out. With port 2 selected nothing matches, as these bytes came in on port
    // 1. Expert mode finds nothing because it does not join the bytes of separate records.
    const std::vector<Case> cases = {
        {{"--mode", "binary", "--binary-bloc", "4", "--match", "$GPGGA"}, {"xx$GP", "GGA,"}},
        {{"--mode", "ascii", "--match", "$GPGGA"}, {"xx$GP", "GGA,1.."}},
        {{"--mode", "ascii", "--match-hex", "0D 0A 4F 4B 0D 0A"},
         {
             "GGA,1..",
             "OK.",
             ".",
         }},
        {{"--mode", "ascii", "--match-hex", "0D 0A 4F 4B 0D 0A", "--port", "2"}, {}},
        {{"--mode", "expert", "--match", "$GPGGA"}, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"dump"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(path);
        SCOPED_TRACE(testing::PrintToString(c.options));
        const Result r = Kovtool(args);
        ASSERT_EQ(r.status, 0) << r.err;
        std::vector<std::string> texts;
        for (const auto& cells : DumpRows(r.out)) {
            texts.push_back(cells.at(5));
        }
        EXPECT_EQ(texts, c.texts);
    }
}

// A port the capture has no record of, or a second --port, is refused with a reason.
TEST_F(KovtoolTest, DumpRefusesAPortTheCaptureDoesNotHold) {
    // The refusal lists the ports present, so the file is read before the option can be judged;
    // the status is nevertheless 2, as for other wrong arguments, and no rows are printed.
    const std::string path = Write("small.kov", SmallCapture().bytes());
    const Result absent = Kovtool({"dump", "--port", "3", path});
    EXPECT_EQ(absent.status, 2);
    EXPECT_EQ(absent.out, "");
    EXPECT_NE(absent.err.find("--port 3: " + path + " holds rows of ports 1, 2 only"),
              std::string::npos)
        << absent.err;
    const Result twice = Kovtool({"dump", "--port", "1", "--port", "2", path});
    EXPECT_EQ(twice.status, 2);
    EXPECT_EQ(twice.out, "");
    EXPECT_NE(twice.err.find("--port given twice"), std::string::npos) << twice.err;
}

// The time zone is set to UTC before the first run so that the calendar times do not depend on the
// machine. The setting stays in place for tests that run later in the same process.
TEST_F(KovtoolTest, DumpTimeSinceStartSincePreviousRowOrByTheCalendar) {
    ::setenv("TZ", "UTC", 1);
    ::tzset();
    const std::string plain = Write("small.kov", SmallCapture().bytes());
    const std::string started = Write("started.kov", SmallCaptureWithStart().bytes());
    struct Case {
        std::string time;
        std::string path;
        std::vector<std::string> cells;  // the Time cell of each row
    };
    const std::vector<Case> cases = {
        {"relative", plain, {" 0.000000000", " 0.250000000"}},
        {"delta", plain, {" 0.000000000", " 0.250000000"}},
        {"wall", started, {"2023-11-14 22:13:20.000000", "2023-11-14 22:13:20.250000"}},
        {"wall", plain, {"", ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time + " " + c.path);
        const Result r = Kovtool({"dump", "--time", c.time, c.path});
        ASSERT_EQ(r.status, 0);
        std::vector<std::string> cells;
        for (const auto& row : DumpRows(r.out)) {
            // When no time can be shown the line ends in a TAB and DumpRows returns seven cells,
            // so the missing eighth is read as empty.
            cells.push_back(row.size() > 7 ? row[7] : "");
        }
        EXPECT_EQ(cells, c.cells);
        // The notice must appear in exactly one of the four cases, a calendar time asked of a file
        // without a start block, and must be absent from the others.
        EXPECT_EQ(r.err.find("does not say when it started") != std::string::npos,
                  c.time == "wall" && c.path == plain);
    }
    // Since the row printed before: a filter changes what the row before is.
    const Result filtered = Kovtool({"dump", "--time", "delta", "--port", "2", plain});
    // Port 2's row is 0.25 s after port 1's, but that row is filtered out, so it becomes the first
    // one printed and its delta is 0.
    ASSERT_EQ(DumpRows(filtered.out).size(), 1u);
    EXPECT_EQ(DumpRows(filtered.out)[0].at(7), " 0.000000000");

    const Result info = Kovtool({"info", started});
    EXPECT_NE(info.out.find("started: 2023-11-14 22:13:20.000000 (local time)\n"),
              std::string::npos);
    EXPECT_NE(Kovtool({"info", plain}).out.find("started: not stored\n"), std::string::npos);
    // convert keeps the start.
    const std::string converted = (dir / "converted.kov").string();
    ASSERT_EQ(Kovtool({"convert", started, converted}).status, 0);
    EXPECT_EQ(test::ReadFile(converted), SmallCaptureWithStart().bytes());
}

// An export, convert or recover whose output is its input, by the same name, through a symbolic
// link or as another hard link, is refused before anything is written: the input stays as it
// was and nothing is left beside it.
TEST_F(KovtoolTest, OutputThatIsTheInputIsRefusedBeforeAnythingIsWritten) {
    const std::vector<std::uint8_t> capture = SmallCapture().bytes();
    FileImage interrupted;
    interrupted.DefaultHeader().HexBytes("FF FF 00 00 00 00");
    interrupted.ClassEntry(6).Body6(1, "AB", 5);
    const struct {
        std::vector<std::string> command;  // before the input and the output
        bool partial;                      // the input is an interrupted recording
        bool dashO;                        // the output follows -o
    } commands[] = {
        {{"export", "--format", "pcapng"}, false, true},
        {{"export", "--format", "csv"}, false, true},
        {{"export", "--format", "pcapng", "--protocol", "modbus-rtu"}, false, true},
        {{"convert"}, false, false},
        {{"recover"}, true, true},
    };
    for (const auto& c : commands) {
        for (const std::string form : {"same", "symbolic", "hard"}) {
            SCOPED_TRACE(testing::PrintToString(c.command) + " " + form);
            test::TempDir place;
            const std::vector<std::uint8_t> bytes = c.partial ? interrupted.bytes() : capture;
            const std::filesystem::path input = place / (c.partial ? "in.kov.partial" : "in.kov");
            test::WriteFile(input, bytes);
            std::filesystem::path output = input;
            if (form == "symbolic") {
                output = place / "link.out";
                std::filesystem::create_symlink(input.filename(), output);
            } else if (form == "hard") {
                output = place / "hard.out";
                std::filesystem::create_hard_link(input, output);
            }
            std::vector<std::string> args = c.command;
            args.push_back(input.string());
            if (c.dashO) {
                args.push_back("-o");
            }
            args.push_back(output.string());
            const Result r = Kovtool(args);
            EXPECT_EQ(r.status, 2) << r.err;
            EXPECT_EQ(r.err.substr(0, r.err.find('\n') + 1),
                      "kovtool " + c.command[0] + ": the output must be another file than " +
                          input.string() + "\n");
            EXPECT_EQ(test::ReadFile(input), bytes);
            std::size_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(place.path())) {
                (void)entry;
                ++files;
            }
            EXPECT_EQ(files, form == "same" ? 1u : 2u);
        }
    }
    // Another file beside it is written as before.
    const std::string input = Write("in.kov", capture);
    EXPECT_EQ(Kovtool({"convert", input, (dir / "out.kov").string()}).status, 0);
    EXPECT_EQ(test::ReadFile(dir / "out.kov"), capture);
}

// An option of one export format given with the other says which format it goes with, and every
// problem names the command that was run.
TEST(KovtoolArguments, ExportSaysWhichFormatAnOptionGoesWith) {
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"export", "--format", "csv", "--protocol", "x", "a.kov", "-o", "b.csv"},
         "kovtool export: --protocol goes with --format pcapng, not with --format csv\n"},
        {{"export", "--format", "csv", "--master", "2", "a.kov", "-o", "b.csv"},
         "kovtool export: --master goes with --format pcapng, not with --format csv\n"},
        {{"export", "--format", "pcapng", "--mode", "ascii", "a.kov", "-o", "b.pcapng"},
         "kovtool export: --mode goes with --format csv, not with --format pcapng\n"},
        {{"export", "--format", "csv", "--colour", "a.kov", "-o", "b.csv"},
         "kovtool export: unknown option '--colour'\n"},
        {{"export", "--format", "csv", "--mode", "hex", "a.kov", "-o", "b.csv"},
         "kovtool export: unknown mode 'hex' (expected: expert, ascii, binary)\n"},
        {{"export", "--format", "csv", "-o", "b.csv"}, "kovtool export: no capture file given\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        const Result r = Kovtool(c.args);
        EXPECT_EQ(r.status, 2);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(r.err, c.err + "Try 'kovtool export --help'.\n");
    }
}

TEST(KovtoolArguments, WrongArgumentsAreRefusedWithStatusTwo) {
    // None of these paths exist, and the status must be 2 and not the 1 of a file that cannot be
    // opened: the arguments are judged before a file is needed. The cases cover a missing or
    // unknown command, too few or too many paths, an option without its value, a bad value and an
    // unknown option.
    const std::vector<std::vector<std::string>> wrong = {
        {},
        {"frobnicate"},
        {"dump"},
        {"dump", "a.kov", "b.kov"},
        {"dump", "--mode"},
        {"dump", "--mode", "hex", "a.kov"},
        {"dump", "--ascii-bloc", "many", "a.kov"},
        {"dump", "--binary-bloc"},
        {"dump", "--colour", "a.kov"},
        {"info"},
        {"info", "a.kov", "b.kov"},
        {"convert", "a.kov"},
        {"convert", "a.kov", "b.kov", "c.kov"},
        {"convert", "-x", "a.kov", "b.kov"},
    };
    for (const auto& args : wrong) {
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.out, "");
        EXPECT_FALSE(r.err.empty());
    }
}

TEST(KovtoolArguments, HelpForTheToolAndEachCommand) {
    for (const auto& args : std::vector<std::vector<std::string>>{
             {"--help"}, {"dump", "--help"}, {"info", "-h"}, {"convert", "--help"}}) {
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 0);
        // rfind with position 0 can match only at the very start, so this checks that the output
        // begins with the usage line. Help counts as success and needs no file argument.
        EXPECT_EQ(r.out.rfind("Usage: kovtool", 0), 0u) << r.out;
        EXPECT_EQ(r.err, "");
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Three records on COM1: "one\r\ntw", "o\r\n" marked "parity", "three" marked by a user.
std::vector<std::uint8_t> MarkedCapture() {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    std::int64_t ticks = 1'000;
    for (const char* text : {"one\r\ntw", "o\r\n", "three"}) {
        doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes(text), ticks));
        ticks += 1'000;
    }
    doc.wallClock.reset();
    doc.Mark(1, "parity");
    doc.Mark(2);
    StoredLineSettings lines;
    test::MemorySink sink;
    (void)CaptureFileWriter::Write(doc, lines, sink);
    return sink.bytes;
}

TEST_F(KovtoolTest, InfoAndDumpShowTheMarks) {
    const std::string path = Write("marked.kov", MarkedCapture());
    const Result info = Kovtool({"info", path});
    EXPECT_EQ(info.status, 0);
    EXPECT_NE(info.out.find("started: not stored\nmarks: 2\n"), std::string::npos) << info.out;

    struct Case {
        const char* mode;
        std::vector<std::string> texts;  // each row's Text cell
        std::vector<std::string> marks;  // and the cell after the Time, when there is one
    };
    for (const Case& c : {Case{"expert", {"one..tw", "o..", "three"}, {"", "Mark: parity", "Mark"}},
                          Case{"ascii", {"one..", "two..", "three"}, {"", "Mark: parity", "Mark"}},
                          Case{"binary", {"one..two..three"}, {"Mark: parity"}}}) {
        const Result dump = Kovtool({"dump", "--mode", c.mode, path});
        ASSERT_EQ(dump.status, 0) << dump.err;
        const auto rows = DumpRows(dump.out);
        ASSERT_EQ(rows.size(), c.texts.size()) << c.mode << "\n" << dump.out;
        for (std::size_t row = 0; row < rows.size(); ++row) {
            EXPECT_EQ(rows[row][5], c.texts[row]) << c.mode << " row " << row;
            EXPECT_EQ(rows[row].size() > 8 ? rows[row][8] : "", c.marks[row])
                << c.mode << " row " << row;
        }
    }

    const Result csv = Kovtool({"dump", "--format", "csv", path});
    ASSERT_EQ(csv.status, 0) << csv.err;
    EXPECT_EQ(csv.out.substr(0, csv.out.find("\r\n")),
              "Port,Event,Error,State,Hexa,Text,Warning,Time,Mark");
    EXPECT_NE(csv.out.find(",\" 0.000000000\",\r\n"), std::string::npos) << csv.out;
    EXPECT_NE(csv.out.find(",\" 0.000001000\",Mark: parity\r\n"), std::string::npos);
    EXPECT_NE(csv.out.find(",\" 0.000002000\",Mark\r\n"), std::string::npos);
}

// In binary mode: a record joined onto a row that is then cut is held by the pieces after the
// cut; a record cut on its own is held by each of its pieces.
TEST_F(KovtoolTest, DumpMarksEachPieceThatHoldsTheRecord) {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("ab"), 1'000));
    doc.AddCapturedRecord(
        test::MakeRecord(1, event::kRxChar, test::Bytes("0123456789abcdefghij"), 2'000));
    doc.AddCapturedRecord(
        test::MakeRecord(2, event::kRxChar, test::Bytes("ABCDEFGHIJKLMNOPQRST"), 3'000));
    doc.Mark(1, "long");
    doc.Mark(2, "other");
    StoredLineSettings lines;
    test::MemorySink sink;
    (void)CaptureFileWriter::Write(doc, lines, sink);
    const Result dump = Kovtool({"dump", "--mode", "binary", Write("cut.kov", sink.bytes)});
    ASSERT_EQ(dump.status, 0) << dump.err;
    const auto rows = DumpRows(dump.out);
    ASSERT_EQ(rows.size(), 4u) << dump.out;
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"ab0123456789abcd", ""},
        {"efghij", "Mark: long"},
        {"ABCDEFGHIJKLMNOP", "Mark: other"},
        {"QRST", "Mark: other"}};
    for (std::size_t row = 0; row < rows.size(); ++row) {
        EXPECT_EQ(rows[row][5], expected[row].first);
        EXPECT_EQ(rows[row].size() > 8 ? rows[row][8] : "", expected[row].second) << row;
    }
}

TEST_F(KovtoolTest, ConvertKeepsTheMarks) {
    const std::vector<std::uint8_t> original = MarkedCapture();
    const std::string in = Write("marked.kov", original);
    const std::string out = (dir / "copy.kov").string();
    const Result r = Kovtool({"convert", in, out});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(test::ReadFile(out), original);
}

// Marks that are damaged are left out with a warning naming the file; the records are dumped.
TEST_F(KovtoolTest, DamagedMarksAreLeftOutWithAWarning) {
    std::vector<std::uint8_t> bytes = MarkedCapture();
    bytes[bytes.size() - 16] ^= 0x01;  // the block's size in its footer
    const std::string path = Write("damaged.kov", bytes);
    for (const char* command : {"info", "dump"}) {
        const Result r = Kovtool({command, path});
        EXPECT_EQ(r.status, 0) << command;
        EXPECT_EQ(r.err.rfind("kovtool: " + path + ": warning: the marks ", 0), 0u) << r.err;
        EXPECT_NE(r.err.find("the capture is read without them"), std::string::npos) << r.err;
        EXPECT_EQ(r.out.find("Mark"), std::string::npos) << command;
        EXPECT_EQ(r.out.find("marks:"), std::string::npos) << command;
    }
}

}  // namespace
}  // namespace korvane
