#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileReader.h"
#include "CaptureFileStream.h"
#include "CaptureFileWriter.h"
#include "CaptureMarks.h"
#include "FileImage.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::FileImage;

std::vector<std::pair<std::uint64_t, std::string>> Listed(const CaptureMarks& marks) {
    return {marks.begin(), marks.end()};
}

TEST(CaptureMarks, KeepsNumbersInOrderWithTheirTexts) {
    CaptureMarks marks;
    marks.Set(7, "parity error on COM2");
    marks.Set(3, "");
    marks.Set(12, "x");
    marks.Set(7, "framing error on COM1");  // a new text for a mark already there
    EXPECT_EQ(Listed(marks), (std::vector<std::pair<std::uint64_t, std::string>>{
                                 {3, ""}, {7, "framing error on COM1"}, {12, "x"}}));
    struct Case {
        std::uint64_t number;
        std::optional<std::uint64_t> atOrAfter;
        std::optional<std::uint64_t> before;
    };
    for (const Case& c : {Case{0, 3, std::nullopt}, Case{3, 3, std::nullopt}, Case{4, 7, 3},
                          Case{12, 12, 7}, Case{13, std::nullopt, 12}}) {
        EXPECT_EQ(marks.FirstAtOrAfter(c.number), c.atOrAfter) << c.number;
        EXPECT_EQ(marks.LastBefore(c.number), c.before) << c.number;
    }
    EXPECT_TRUE(marks.AnyIn(4, 8));
    EXPECT_FALSE(marks.AnyIn(4, 7));
    EXPECT_FALSE(marks.AnyIn(8, 8));

    const std::uint64_t version = marks.Version();
    EXPECT_FALSE(marks.Remove(4));
    EXPECT_EQ(marks.Version(), version);  // nothing changed
    EXPECT_EQ(marks.RemoveIn(3, 12), 2u);
    EXPECT_NE(marks.Version(), version);
    EXPECT_EQ(Listed(marks), (std::vector<std::pair<std::uint64_t, std::string>>{{12, "x"}}));
    EXPECT_TRUE(marks.Remove(12));
    EXPECT_TRUE(marks.empty());
}

TEST(CaptureMarks, ALongTextIsCutBeforeACharacterItWouldSplit) {
    // 199 bytes, then "é" (C3 A9) across the 200-byte limit.
    const std::string text = std::string(199, 'a') + "\xC3\xA9" + "bc";
    EXPECT_EQ(CaptureMarks::Shortened(text), std::string(199, 'a'));
    EXPECT_EQ(CaptureMarks::Shortened(std::string(200, 'b')), std::string(200, 'b'));
    EXPECT_EQ(CaptureMarks::Shortened(std::string(201, 'b')), std::string(200, 'b'));
}

// Three records, with what comes after the last one given by `tail`.
FileImage ThreeRecords() {
    FileImage image;
    image.DefaultHeader().U16(3).ClassEntry(6).Body6(1, "A", 10);
    image.HexBytes("01 80").Body6(2, "B", 20, 0x04).HexBytes("01 80").Body6(1, "C", 30);
    return image;
}

// The marks of records 0 (a user's mark) and 2 ("parity"): 8 + 2 + 4 + 10 + 16 + 16 bytes.
FileImage& TwoMarks(FileImage& image) {
    image.Text("KORVMARK").U16(1).U32(2);
    image.U64(0).U16(0);
    image.U64(2).U16(6).Text("parity");
    return image.U64(56).Text("KORVMEND");
}

FileImage& StartTime(FileImage& image) {
    return image.Text("KORVWALL").U16(1).U64(1'700'000'000'000'000'000).U64(10);
}

class MarksFile : public testing::Test {
  protected:
    CaptureFileInfo Open(const std::vector<std::uint8_t>& bytes) {
        test::WriteFile(path, bytes);
        return CaptureFile::Open(path, doc, lines);
    }

    test::TempDir dir;
    std::filesystem::path path = dir / "marked.kov";
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    StoredLineSettings lines;
};

TEST_F(MarksFile, AHandMadeFileOpensWithItsMarksAndStartTime) {
    FileImage image = ThreeRecords();
    StartTime(TwoMarks(image));
    const CaptureFileInfo info = Open(image.bytes());
    EXPECT_EQ(info.recordCount, 3u);
    EXPECT_EQ(info.marksProblem, "");
    EXPECT_EQ(Listed(doc.marks),
              (std::vector<std::pair<std::uint64_t, std::string>>{{0, ""}, {2, "parity"}}));
    ASSERT_TRUE(doc.wallClock.has_value());
    EXPECT_EQ(doc.wallClock->unixNanoseconds, 1'700'000'000'000'000'000);

    // Saved again: the same bytes.
    const std::filesystem::path again = dir / "again.kov";
    (void)CaptureFile::Save(again, doc, lines);
    EXPECT_EQ(test::ReadFile(again), image.bytes());

    // Read record by record, as the tools do: the same marks by the records' indices.
    CaptureFileStream stream(path);
    EXPECT_EQ(Listed(stream.Marks()),
              (std::vector<std::pair<std::uint64_t, std::string>>{{0, ""}, {2, "parity"}}));
    EXPECT_EQ(stream.Info().marksProblem, "");
    EXPECT_TRUE(stream.StartTime().has_value());
}

TEST_F(MarksFile, MarksWithoutAStartTimeEndTheFile) {
    FileImage image = ThreeRecords();
    TwoMarks(image);
    (void)Open(image.bytes());
    EXPECT_EQ(doc.marks.size(), 2u);
    EXPECT_FALSE(doc.wallClock.has_value());
    CaptureFileStream stream(path);
    EXPECT_EQ(stream.Marks().size(), 2u);
}

// A capture that a rotating recording or a release made start at a record number other than 0
// numbers its marks in the file from its first record; marks of records not saved stay out.
TEST_F(MarksFile, ASavedCaptureNumbersItsMarksFromItsFirstRecord) {
    for (int i = 0; i < 5; ++i) {
        doc.AddCapturedRecord(test::MakeRecord(1, 1, test::Bytes("x"), 100 + i));
    }
    doc.transientRecords.clear();  // the display took them
    ASSERT_EQ(doc.ReleaseOldest(2), 2u);
    doc.wallClock.reset();
    doc.Mark(1, "released");
    doc.Mark(3, "kept");
    test::MemorySink sink;
    ASSERT_EQ(CaptureFileWriter::Write(doc, lines, sink), 3u);
    FileImage marks;
    marks.Text("KORVMARK").U16(1).U32(1).U64(1).U16(4).Text("kept").U64(44).Text("KORVMEND");
    ASSERT_GE(sink.bytes.size(), marks.size());
    EXPECT_EQ(std::vector<std::uint8_t>(sink.bytes.end() - static_cast<long>(marks.size()),
                                        sink.bytes.end()),
              marks.bytes());
}

TEST_F(MarksFile, AFileWithoutMarksOpensAsBefore) {
    FileImage image = ThreeRecords();
    StartTime(image);
    const CaptureFileInfo info = Open(image.bytes());
    EXPECT_TRUE(doc.marks.empty());
    EXPECT_EQ(info.marksProblem, "");
    EXPECT_TRUE(doc.wallClock.has_value());
    // Saved again without marks: nothing is added.
    const std::filesystem::path again = dir / "again.kov";
    (void)CaptureFile::Save(again, doc, lines);
    EXPECT_EQ(test::ReadFile(again), image.bytes());
}

struct DamagedMarks {
    const char* name;
    std::function<void(FileImage&)> marks;
    const char* problem;  // what the window's reading says
};

class DamagedMarksFile : public MarksFile, public testing::WithParamInterface<DamagedMarks> {};

// The records and the start time are read; the marks are left out with the reason.
TEST_P(DamagedMarksFile, OpensWithoutThemAndSaysWhy) {
    FileImage image = ThreeRecords();
    GetParam().marks(image);
    StartTime(image);
    const CaptureFileInfo info = Open(image.bytes());
    EXPECT_EQ(doc.allRecords.size(), 3u);
    EXPECT_TRUE(doc.marks.empty());
    EXPECT_TRUE(doc.wallClock.has_value());
    EXPECT_EQ(info.marksProblem, std::string("the marks after the last record (byte 172) are "
                                             "damaged, ") +
                                     GetParam().problem + "; the capture opens without them");
    CaptureFileStream stream(path);
    EXPECT_TRUE(stream.Marks().empty());
    EXPECT_TRUE(stream.StartTime().has_value());
    int records = 0;
    while (stream.Next()) {
        ++records;
    }
    EXPECT_EQ(records, 3);
}

// The records end at byte 172 (28 + 14 + 42 + 2 * 44); the marks' fields follow from there.
INSTANTIATE_TEST_SUITE_P(
    Table, DamagedMarksFile,
    testing::Values(
        DamagedMarks{
            "unknown_version",
            [](FileImage& f) { f.Text("KORVMARK").U16(2).U32(0).U64(30).Text("KORVMEND"); },
            "a version of the marks this program does not know at byte 180"},
        DamagedMarks{"record_beyond_the_file",
                     [](FileImage& f) {
                         f.Text("KORVMARK").U16(1).U32(1).U64(3).U16(0).U64(40).Text("KORVMEND");
                     },
                     "a mark of a record the file does not hold at byte 186"},
        DamagedMarks{"out_of_order",
                     [](FileImage& f) {
                         f.Text("KORVMARK").U16(1).U32(2).U64(2).U16(0).U64(1).U16(0);
                         f.U64(50).Text("KORVMEND");
                     },
                     "marks out of order at byte 196"},
        DamagedMarks{
            "count_beyond_the_bytes",
            [](FileImage& f) { f.Text("KORVMARK").U16(1).U32(1000).U64(30).Text("KORVMEND"); },
            "more marks than the file holds at byte 182"},
        DamagedMarks{
            "text_too_long",
            [](FileImage& f) {
                f.Text("KORVMARK").U16(1).U32(1).U64(0).U16(201).Text(std::string(201, 't'));
                f.U64(241).Text("KORVMEND");
            },
            "a mark's text too long at byte 194"},
        DamagedMarks{
            "size_that_is_not_the_block's",
            [](FileImage& f) { f.Text("KORVMARK").U16(1).U32(0).U64(31).Text("KORVMEND"); },
            "no end of the marks where they end at byte 186"}),
    [](const testing::TestParamInfo<DamagedMarks>& info) {
        std::string name = info.param.name;
        for (char& c : name) {
            if (!std::isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return name;
    });

TEST_F(MarksFile, MarksCutShortLeaveTheRecords) {
    FileImage image = ThreeRecords();
    image.Text("KORVMARK").U16(1).U32(1).U64(0).U16(7).Text("abc");  // the file ends here
    const CaptureFileInfo info = Open(image.bytes());
    EXPECT_EQ(doc.allRecords.size(), 3u);
    EXPECT_TRUE(doc.marks.empty());
    EXPECT_EQ(info.marksProblem,
              "the marks after the last record (byte 172) are damaged, marks cut short: "
              "unexpected end of file at byte 196; the capture opens without them");
}

// Other bytes after the last record are neither marks nor a start time, as before.
TEST_F(MarksFile, OtherBytesAfterTheRecordsAreNoMarks) {
    FileImage image = ThreeRecords();
    image.Text("NOTMARKS").U64(0).U64(0).U64(0).U64(0);
    const CaptureFileInfo info = Open(image.bytes());
    EXPECT_EQ(info.marksProblem, "");
    EXPECT_TRUE(doc.marks.empty());
    EXPECT_FALSE(doc.wallClock.has_value());
}

TEST_F(MarksFile, ANewCaptureHasNoMarks) {
    doc.AddCapturedRecord(test::MakeRecord(1, 1, test::Bytes("x"), 1));
    doc.Mark(0, "first");
    EXPECT_TRUE(doc.Snapshot().marks.Contains(0));
    EXPECT_TRUE(doc.Unmark(0));
    EXPECT_FALSE(doc.Unmark(0));
    doc.Mark(0);
    doc.DeleteContents();
    EXPECT_TRUE(doc.marks.empty());
}

}  // namespace
}  // namespace korvane
