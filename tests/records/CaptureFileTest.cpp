/*
 * Pins the capture file format byte by byte, and what saving and opening do to a document and to
 * the disk. A file is a header, a record count, the records, each behind a class entry or a
 * reference to it, and, when known, the wall-clock start. Most cases keep to memory: Save turns
 * the fixture's document and line settings into bytes, and Load reads bytes, saved or built by
 * hand with FileImage, back into the same two objects. The cases that go through CaptureFile use a
 * temporary directory, since they look at which file was replaced, which was left alone and what
 * else remains beside it.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureFileReader.h"
#include "CaptureFileWriter.h"
#include "FakeTickCounter.h"
#include "FileImage.h"
#include "ScopedTickCounter.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::FileImage;
using test::Hex;
using test::MakeRecord;
using test::RecordBytes;

// Holds the one document and one set of line settings that both Save and Load work on. What a Load
// brings in is therefore mixed with what the case put there before, unless the case clears the
// document first.
class CaptureFileTest : public testing::Test {
  protected:
    // Writes into a memory sink, so the bytes can be compared at exact offsets with no file
    // involved.
    std::vector<std::uint8_t> Save() {
        test::MemorySink sink;
        CaptureFileWriter::Write(doc, lines, sink);
        return sink.bytes;
    }
    // Reading appends to doc and does not empty it, while lines is overwritten by what the header
    // holds. A case that saves and loads with the same document calls DeleteContents in between.
    CaptureFileInfo Load(const std::vector<std::uint8_t>& image) {
        return CaptureFileReader::Read(image, doc, lines);
    }
    // Records without data bytes have a fixed body of 41 bytes, which keeps offsets easy to work
    // out. They go in through AddCapturedRecord, so the first one also gives the capture its start
    // time, and a save then ends with 26 more bytes.
    void AddRecords(std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            doc.AddCapturedRecord(MakeRecord(1, 1, {}, 0));
        }
    }

    // The order of these members matters. The scoped counter refers to the fake one and has to be
    // in place before doc is built, and doc refers to applicationLock; destruction runs the other
    // way round. The fake's second argument is its frequency, which a capture saved without
    // setting one carries in its header as 00 CA 9A 3B.
    test::FakeTickCounter counter{0, 1'000'000'000};
    ScopedTickCounter scoped{counter};
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    StoredLineSettings lines;
};

// The 28 bytes are the version (4), two channels of line settings (7 each: a 4-byte speed and
// three single bytes), the counter frequency (8) and a 16-bit record count. Only channel 1 is set
// here: 19200 is 0x4B00, stored low byte first as 00 4B 00 00, while channel 0 keeps the default
// 9600, 80 25 00 00.
TEST_F(CaptureFileTest, EmptyCaptureIs28Bytes) {
    lines.SetLineSettings(1, {19200, 7, 2, 2});
    EXPECT_EQ(Save(), Hex("02 00 00 00"
                          " 80 25 00 00 08 01 00"
                          " 00 4B 00 00 07 02 02"
                          " 00 CA 9A 3B 00 00 00 00"
                          " 00 00"));
}

// 28 bytes of header and count, 14 of class entry and a 44-byte body make 86. The body is port and
// length (8), the data (3), the status block (12), the two masks (8), an empty warning (1), the
// modem lines (4) and the start ticks (8).
TEST_F(CaptureFileTest, OneRecordOfThreeBytesIs86Bytes) {
    // Each byte of the stamp differs, so a wrong byte order or a cut to 32 bits would show in the
    // last eight bytes.
    auto record = MakeRecord(1, 0x0001, Hex("41 42 43"), 0x0102030405060708);
    record->comStatFlags = 1;
    record->inQueue = 2;
    record->outQueue = 3;
    record->modemStatus = 0x30;
    doc.AddCapturedRecord(std::move(record));
    doc.wallClock.reset();  // a capture that does not know when it started: nothing after it
    EXPECT_EQ(Save(), Hex("02 00 00 00 80 25 00 00 08 01 00 80 25 00 00 08 01 00"
                          " 00 CA 9A 3B 00 00 00 00"
                          " 01 00"                                      // one record
                          " FF FF 06 00 08 00 43 4B 6F 76 42 6C 6F 63"  // class entry "CKovBloc"
                          " 01 00 00 00 03 00 00 00 41 42 43"           // port, length, bytes
                          " 01 00 00 00 02 00 00 00 03 00 00 00"        // status block
                          " 01 00 00 00 00 00 00 00"                    // event and error masks
                          " 00"                                         // empty warning
                          " 30 00 00 00"                                // modem lines
                          " 08 07 06 05 04 03 02 01"));                 // start ticks
}

TEST_F(CaptureFileTest, LaterRecordsReferToTheClassEntry) {
    AddRecords(3);
    const auto bytes = Save();
    // 28 + 14 + 41 for the first record; each later entry is 01 80 and a 41-byte body; then the
    // 26 bytes of the start time.
    ASSERT_EQ(bytes.size(), 28u + 14 + 41 + 2 * (2 + 41) + 26);
    // The first record ends at 28 + 14 + 41 = 83, where the second one's reference begins; the
    // third's is 43 bytes on, at 126. Both hold 0x8001, low byte first: the high bit marks a
    // reference and the 1 names the class entry, so the number does not grow with the records.
    EXPECT_EQ(bytes[83], 0x01);
    EXPECT_EQ(bytes[84], 0x80);
    EXPECT_EQ(bytes[83 + 43], 0x01);
    EXPECT_EQ(bytes[84 + 43], 0x80);
}

// A capture whose oldest records are only in the file a recording was making is saved as those
// records, copied from the file as they are, then the records in memory after them, under one
// count and one class entry.
TEST_F(CaptureFileTest, SaveJoinedPutsTheRecordedRecordsBeforeThoseInMemory) {
    lines.SetLineSettings(0, {9600, 8, 1, 0});  // the header of FileImage::DefaultHeader
    lines.SetLineSettings(1, {9600, 8, 1, 0});
    test::TempDir dir;
    FileImage recording;
    recording.DefaultHeader().HexBytes("FF FF 00 00 00 00");  // a recording in progress
    // The recorded range starts after the 26-byte header and the six count bytes, at 32. It takes
    // in the class entry, which the joined file needs once, ahead of its first record.
    const std::uint64_t begin = recording.bytes().size();
    recording.ClassEntry(6).Body6(1, "AB", 10).HexBytes("01 80").Body6(2, "C", 20);
    // The range ends at 32 + 14 + 43 + 2 + 42 = 133. Copying up to this offset, not to the end of
    // the file, keeps the torn bytes added next out of the saved capture.
    const std::uint64_t end = recording.bytes().size();
    recording.HexBytes("01 80 07");  // a torn record after what was flushed
    test::WriteFile(dir / "x.kov.partial", recording.bytes());
    // Memory holds the second recorded record (not released yet) and one after.
    (void)doc.allRecords.Append(*MakeRecord(2, 1, test::Bytes("C"), 20));
    (void)doc.allRecords.Append(*MakeRecord(1, 1, test::Bytes("D"), 30));
    RecordSnapshot rest = doc.Snapshot();
    // The snapshot still begins with record C, which the file range already covers. Moving its
    // start on by one avoids saving C twice; the count is then 2 from the file and 1 from memory.
    rest.first += 1;
    EXPECT_EQ(
        CaptureFile::SaveJoined(dir / "x.kov", dir / "x.kov.partial", 2, begin, end, rest, lines),
        3u);
    // The recording's six count bytes shrink to two here, so the copied records sit four bytes
    // earlier than in the recording. The records were appended straight to the store, not through
    // AddCapturedRecord, and the expected file ends with the last record, with no start time.
    FileImage expected;
    expected.DefaultHeader().HexBytes("03 00");
    expected.ClassEntry(6).Body6(1, "AB", 10);
    expected.HexBytes("01 80").Body6(2, "C", 20);
    expected.HexBytes("01 80").Body6(1, "D", 30);
    EXPECT_EQ(test::ReadFile(dir / "x.kov"), expected.bytes());
}

// The count starts at offset 26. Up to 65534 it fits in 16 bits (FE FF); FF FF there means that a
// 32-bit count follows, so 65535 itself has to take the longer form: FF FF, then FF FF 00 00.
TEST_F(CaptureFileTest, RecordCountEncodings) {
    AddRecords(65534);
    auto bytes = Save();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 26, bytes.begin() + 28), Hex("FE FF"));
    AddRecords(1);
    bytes = Save();
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + 26, bytes.begin() + 32),
              Hex("FF FF FF FF 00 00"));
    // Without this the load would append to the 65535 records already held and the size would come
    // out doubled.
    doc.DeleteContents();
    EXPECT_EQ(Load(bytes).recordCount, 65535u);
    EXPECT_EQ(doc.allRecords.size(), 65535u);
}

// When the 32-bit count is itself filled with FF, a 64-bit count follows: two bytes FF, four bytes
// FF, then the eight-byte 1. The record after it reads correctly only if these 14 bytes are taken
// exactly.
TEST_F(CaptureFileTest, SixtyFourBitRecordCountIsRead) {
    FileImage image;
    image.DefaultHeader().HexBytes("FF FF FF FF FF FF").U64(1).ClassEntry(6).Body6(2, "AB", 9);
    EXPECT_EQ(Load(image.bytes()).recordCount, 1u);
    ASSERT_EQ(doc.allRecords.size(), 1u);
    EXPECT_EQ(RecordBytes(*doc.allRecords[0]), Hex("41 42"));
}

// A warning's length in characters and the bytes expected in front of its text.
struct TextPrefixCase {
    std::size_t length;
    const char* prefix;
};

// Joins the fixture's document, Save and Load with a table of lengths, so each row runs on a fresh
// document.
class WarningPrefix : public CaptureFileTest, public testing::WithParamInterface<TextPrefixCase> {};

TEST_P(WarningPrefix, LengthPrefixDependsOnTheLengthAndReadsBack) {
    auto record = MakeRecord(1, 1);
    record->warning = std::string(GetParam().length, 'w');
    doc.AddCapturedRecord(std::move(record));
    const auto bytes = Save();
    const auto prefix = Hex(GetParam().prefix);
    // Works out to 70: header and count, class entry, port, length, status block and the two
    // masks. It holds because the record has no data bytes; with some, the warning would start
    // that much later.
    const std::size_t at = 28 + 14 + 4 + 4 + 12 + 4 + 4;  // the warning of the first record
    EXPECT_EQ(std::vector<std::uint8_t>(bytes.begin() + at, bytes.begin() + at + prefix.size()),
              prefix);
    doc.DeleteContents();
    Load(bytes);
    EXPECT_EQ(doc.allRecords.at(0)->warning, std::string(GetParam().length, 'w'));
}

// The rows sit on both sides of each change of form. One byte serves up to 254, and FF announces a
// 16-bit length. 65534 could fit in 16 bits, but would be written FF FE FF, the mark that opens a
// wide string, so it moves to the 32-bit form: FF, FF FF, then FE FF 00 00.
INSTANTIATE_TEST_SUITE_P(Table, WarningPrefix,
                         testing::Values(TextPrefixCase{0, "00"}, TextPrefixCase{254, "FE"},
                                         TextPrefixCase{255, "FF FF 00"},
                                         TextPrefixCase{65533, "FF FD FF"},
                                         TextPrefixCase{65534, "FF FF FF FE FF 00 00"}));

// The values are chosen to differ from defaults and from each other: negative ticks, a zero data
// byte, a record with no data, and a frequency other than the counter's.
TEST_F(CaptureFileTest, SavedCaptureReadsBackRecordForRecord) {
    auto first = MakeRecord(1, 0x0081, Hex("00 FF 0D"), -5);
    first->errorMask = 0x0008;
    first->warning = "9600 6-E-0";
    first->comStatFlags = 0x41;
    first->inQueue = 7;
    first->outQueue = 9;
    doc.AddCapturedRecord(std::move(first));
    auto second = MakeRecord(2, 0x0010, {}, 1'000'000);
    second->modemStatus = 0x20;
    doc.AddCapturedRecord(std::move(second));
    lines.SetLineSettings(0, {57600, 6, 4, 1});
    doc.counterFrequency = 3'579'545;
    const auto bytes = Save();

    std::mutex otherLock;
    // A second document and second settings receive the file, so no value left over from the
    // saving side can satisfy the checks below.
    CKorvaneDoc loaded(otherLock);
    StoredLineSettings loadedLines;
    const CaptureFileInfo info = CaptureFileReader::Read(bytes, loaded, loadedLines);
    EXPECT_EQ(info.fileVersion, 2u);
    EXPECT_EQ(info.recordSchema, 6u);
    EXPECT_EQ(info.recordCount, 2u);
    EXPECT_EQ(loaded.counterFrequency, 3'579'545);
    EXPECT_EQ(loadedLines.GetLineSettings(0), (LineSettings{57600, 6, 4, 1}));
    EXPECT_EQ(loadedLines.GetLineSettings(1), LineSettings{});
    ASSERT_EQ(loaded.allRecords.size(), 2u);
    EXPECT_TRUE(loaded.transientRecords.empty());
    const CKovBloc& a = *loaded.allRecords[0];
    EXPECT_EQ(RecordBytes(a), Hex("00 FF 0D"));
    EXPECT_EQ(a.port, 1);
    EXPECT_EQ(a.eventMask, 0x0081u);
    EXPECT_EQ(a.errorMask, 0x0008u);
    EXPECT_EQ(a.warning, "9600 6-E-0");
    EXPECT_EQ(a.comStatFlags, 0x41u);
    EXPECT_EQ(a.inQueue, 7u);
    EXPECT_EQ(a.outQueue, 9u);
    EXPECT_EQ(a.startTicks, -5);
    // A record has a single stamp in the file, so the reader gives the end the same value as the
    // start.
    EXPECT_EQ(a.endTicks, -5);
    const CKovBloc& b = *loaded.allRecords[1];
    EXPECT_EQ(b.port, 2);
    EXPECT_EQ(b.length, 0u);
    EXPECT_EQ(b.modemStatus, 0x20u);
    EXPECT_EQ(b.startTicks, 1'000'000);
}

// Version 0 has neither line settings nor frequency, version 1 adds the settings, and version 2
// the frequency. Version 7 is read with the layout of version 2. Settings the file lacks stay as
// they were, and a missing frequency becomes that of the counter in use.
TEST_F(CaptureFileTest, HeaderVersionsDecideWhatTheFileGives) {
    const LineSettings before{1200, 7, 2, 0};
    struct Case {
        std::string header;
        // Compared with both channels, because each header in the table gives the two the same
        // settings. Numbers such as 9 and 7 in the third row are expected back just as stored.
        LineSettings channel1;
        std::int64_t frequency;
    } cases[] = {
        {"00 00 00 00", before, 555},
        {"01 00 00 00 B0 04 00 00 07 02 00 B0 04 00 00 07 02 00", {1200, 7, 2, 0}, 555},
        {"01 00 00 00 60 09 00 00 05 09 07 60 09 00 00 05 09 07", {2400, 5, 9, 7}, 555},
        {"02 00 00 00 60 09 00 00 08 00 02 60 09 00 00 08 00 02 10 27 00 00 00 00 00 00",
         {2400, 8, 0, 2},
         10000},
        {"07 00 00 00 60 09 00 00 08 00 02 60 09 00 00 08 00 02 10 27 00 00 00 00 00 00",
         {2400, 8, 0, 2},
         10000},
    };
    test::FakeTickCounter machine(0, 555);
    // Replaces the fixture's counter for the length of this case, so the expected 555 can be told
    // from the 1,000,000,000 that doc began with.
    ScopedTickCounter onThisMachine(machine);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.header);
        // Both channels are put back before each row, since the row before may have overwritten
        // them and version 0 has to leave them at these values.
        lines.SetLineSettings(0, before);
        lines.SetLineSettings(1, before);
        doc.DeleteContents();
        FileImage image;
        image.HexBytes(c.header).U16(1).ClassEntry(6).Body6(1, "A", 3);
        const CaptureFileInfo info = Load(image.bytes());
        EXPECT_EQ(lines.GetLineSettings(0), c.channel1);
        EXPECT_EQ(lines.GetLineSettings(1), c.channel1);
        EXPECT_EQ(doc.counterFrequency, c.frequency);
        EXPECT_EQ(doc.allRecords.size(), 1u);
        EXPECT_EQ(info.recordCount, 1u);
    }
}

// One record layout and the values it should give. Fields that the schema does not store are
// listed as zero or as an empty warning.
struct SchemaCase {
    std::uint16_t schema;
    const char* body;  // after the port and data bytes "01 00 00 00 02 00 00 00 41 42"
    std::uint32_t eventMask;
    std::uint32_t errorMask;
    const char* warning;
    std::uint32_t modemStatus;
    std::int64_t ticks;
};

class RecordSchema : public CaptureFileTest, public testing::WithParamInterface<SchemaCase> {};

// Each schema up to 5 adds to the one before: 1 the status block and masks, 2 the warning, 3 a
// 4-byte field that is stepped over, 4 the modem lines, 5 the ticks. Schema 6 drops the 4-byte
// field again, and 9 is read like 6.
TEST_P(RecordSchema, OlderSchemasReadWithTheirMissingFieldsAtZero) {
    const SchemaCase& c = GetParam();
    FileImage image;
    image.DefaultHeader().U16(2).ClassEntry(c.schema);
    // The second record also checks the first one's length: if the reader took one byte too many
    // or too few, the next reference would not be found where it stands.
    for (int i = 0; i < 2; ++i) {  // the second entry refers to the class by 01 80
        if (i == 1) {
            image.HexBytes("01 80");
        }
        image.HexBytes("01 00 00 00 02 00 00 00 41 42").HexBytes(c.body);
    }
    const CaptureFileInfo info = Load(image.bytes());
    EXPECT_EQ(info.recordSchema, c.schema);
    ASSERT_EQ(doc.allRecords.size(), 2u);
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->port, 1);
        EXPECT_EQ(RecordBytes(*record), Hex("41 42"));
        EXPECT_EQ(record->eventMask, c.eventMask);
        EXPECT_EQ(record->errorMask, c.errorMask);
        EXPECT_EQ(record->warning, c.warning);
        EXPECT_EQ(record->modemStatus, c.modemStatus);
        EXPECT_EQ(record->startTicks, c.ticks);
        EXPECT_EQ(record->endTicks, c.ticks);
    }
}

// Status block 01/02/03, event mask 1, error mask 4, warning "W", the 4-byte field DD DD DD DD,
// modem lines 0x10, ticks 0x55.
INSTANTIATE_TEST_SUITE_P(
    Table, RecordSchema,
    testing::Values(
        SchemaCase{0, "", 0, 0, "", 0, 0},
        SchemaCase{1, "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00", 1, 4, "", 0,
                   0},
        SchemaCase{2, "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 01 57", 1, 4,
                   "W", 0, 0},
        SchemaCase{3,
                   "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 01 57 DD DD DD DD",
                   1, 4, "W", 0, 0},
        SchemaCase{4,
                   "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 01 57 DD DD DD DD"
                   " 10 00 00 00",
                   1, 4, "W", 0x10, 0},
        SchemaCase{5,
                   "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 01 57 DD DD DD DD"
                   " 10 00 00 00 55 00 00 00 00 00 00 00",
                   1, 4, "W", 0x10, 0x55},
        SchemaCase{6,
                   "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 01 57"
                   " 10 00 00 00 55 00 00 00 00 00 00 00",
                   1, 4, "W", 0x10, 0x55},
        SchemaCase{9,
                   "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 01 57"
                   " 10 00 00 00 55 00 00 00 00 00 00 00",
                   1, 4, "W", 0x10, 0x55}));

// The three status fields hold 1, 2 and 3, so a swapped pair would show; the schema table above
// does not look at them. The record also has a length of 0, and its hex text must then be empty.
TEST_F(CaptureFileTest, StatusBlockOfSchemaOneIsReadInOrder) {
    FileImage image;
    image.DefaultHeader().U16(1).ClassEntry(1).HexBytes(
        "01 00 00 00 00 00 00 00 01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00");
    Load(image.bytes());
    const CKovBloc& record = *doc.allRecords.at(0);
    EXPECT_EQ(record.comStatFlags, 1u);
    EXPECT_EQ(record.inQueue, 2u);
    EXPECT_EQ(record.outQueue, 3u);
    EXPECT_EQ(record.length, 0u);
    EXPECT_EQ(record.GetHexText(), "");
}

// FF FE FF opens a wide string, and the 05 after it counts 16-bit units, not characters: four
// characters take five units, because the last is a surrogate pair, D83D DE00. The pair must
// become one four-byte UTF-8 sequence, F0 9F 98 80.
TEST_F(CaptureFileTest, WideWarningIsReadAsUtf8) {
    FileImage image;
    image.DefaultHeader().U16(1).ClassEntry(6);
    image.HexBytes(
        "01 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01 00 00 00 00 00 00 00");
    image.HexBytes(
        "FF FE FF 05 41 00 E9 00 AC 20 3D D8 00 DE");  // A, e acute, euro, U+1F600 (2 units)
    image.HexBytes("00 00 00 00 07 00 00 00 00 00 00 00");
    Load(image.bytes());
    EXPECT_EQ(doc.allRecords.at(0)->warning, "A\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");
    // The stamp lies behind the warning and the modem lines, so reading 7 shows that exactly ten
    // bytes of text were consumed.
    EXPECT_EQ(doc.allRecords.at(0)->startTicks, 7);
}

// FF 7F announces a 32-bit reference, 0x80000001: the high bit again marks a reference and the
// rest names class 1, the same meaning as the short 01 80.
TEST_F(CaptureFileTest, LongClassReferenceIsAccepted) {
    FileImage image;
    image.DefaultHeader().U16(2).ClassEntry(6).Body6(1, "A", 1);
    image.HexBytes("FF 7F 01 00 00 80").Body6(2, "B", 2);
    Load(image.bytes());
    ASSERT_EQ(doc.allRecords.size(), 2u);
    EXPECT_EQ(doc.allRecords[1]->port, 2);
}

// The reader by itself adds to what is there; replacing the old records is done by
// CaptureFile::Open.
TEST_F(CaptureFileTest, LoadAppendsBehindRecordsAlreadyThere) {
    doc.AddCapturedRecord(MakeRecord(9, 1, {}, 1));
    FileImage image;
    image.DefaultHeader().U16(1).ClassEntry(6).Body6(1, "A", 5);
    Load(image.bytes());
    ASSERT_EQ(doc.allRecords.size(), 2u);
    EXPECT_EQ(doc.allRecords[0]->port, 9);
    EXPECT_EQ(doc.transientRecords.size(), 1u);  // loaded records are not queued for display
}

TEST_F(CaptureFileTest, SaveAndOpenThroughTheFileSystem) {
    test::TempDir dir;
    doc.AddCapturedRecord(MakeRecord(1, 1, Hex("41"), 10));
    doc.AddCapturedRecord(MakeRecord(2, 1, Hex("42"), 20));
    lines.SetLineSettings(1, {300, 6, 3, 2});
    CaptureFile::Save(dir / "a.kov", doc, lines);
    const auto saved = test::ReadFile(dir / "a.kov");
    // Comes to 154: each one-byte record has a body of 42, and the second has a two-byte reference
    // where the first has the class entry.
    EXPECT_EQ(saved.size(), 28u + 14 + 42 + 2 + 42 + 26);  // and the start time

    std::mutex otherLock;
    CKorvaneDoc other(otherLock);
    other.AddCapturedRecord(MakeRecord(7, 1));  // replaced by the file's records
    StoredLineSettings otherLines;
    CaptureFile::Open(dir / "a.kov", other, otherLines);
    ASSERT_EQ(other.allRecords.size(), 2u);
    EXPECT_EQ(other.allRecords[1]->port, 2);
    EXPECT_TRUE(other.transientRecords.empty());
    EXPECT_EQ(otherLines.GetLineSettings(1), (LineSettings{300, 6, 3, 2}));
    // Nothing but the file itself is left in the directory.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
}

// A file of no bytes has no header to take a version, settings or frequency from. Opening it still
// replaces the capture, so the old record goes, but the frequency stays at 777 and channel 0 at
// its old settings.
TEST_F(CaptureFileTest, EmptyFileOpensAsEmptyCaptureAndChangesNoSetting) {
    test::TempDir dir;
    test::WriteFile(dir / "empty.kov", {});
    doc.AddCapturedRecord(MakeRecord(1, 1));
    doc.counterFrequency = 777;
    lines.SetLineSettings(0, {1200, 7, 2, 0});
    const CaptureFileInfo info = CaptureFile::Open(dir / "empty.kov", doc, lines);
    EXPECT_FALSE(info.fileVersion.has_value());
    EXPECT_TRUE(doc.allRecords.empty());
    EXPECT_TRUE(doc.transientRecords.empty());
    EXPECT_EQ(doc.counterFrequency, 777);
    EXPECT_EQ(lines.GetLineSettings(0), (LineSettings{1200, 7, 2, 0}));
}

// A missing file and a directory both count as failing to open, which is kept apart from damage.
// The old records may be dropped only once the file is open; otherwise a mistyped path would cost
// the user the capture.
TEST_F(CaptureFileTest, FileThatCannotBeOpenedLeavesTheCaptureAsItWas) {
    test::TempDir dir;
    doc.AddCapturedRecord(MakeRecord(1, 1));
    for (const auto& path : {dir / "missing.kov", dir.path()}) {
        try {
            CaptureFile::Open(path, doc, lines);
            ADD_FAILURE() << "opened " << path;
        } catch (const CaptureFileError& error) {
            EXPECT_EQ(error.cause(), CaptureFileError::Cause::OpenFailed);
            EXPECT_FALSE(error.IsDamagedFile());
        }
    }
    EXPECT_EQ(doc.allRecords.size(), 1u);
}

// Line settings that fail while the file is being written, as a full disk would.
class FailingLineSettings final : public LineSettingsAccess {
  public:
    // Channel 0, which comes first in the header, is still answered; asking for channel 1 throws,
    // so the save breaks off before the header is complete.
    [[nodiscard]] LineSettings GetLineSettings(int channel) const override {
        if (channel == 1) {
            throw CaptureFileError(CaptureFileError::Cause::WriteFailed, 0, "disk full");
        }
        return {};
    }
    void SetLineSettings(int, const LineSettings&) override {}
};

// The old bytes survive only if the new capture is written elsewhere and takes the file's place
// when complete. The directory must hold one entry afterwards, so a failed save also clears away
// what it had begun.
TEST_F(CaptureFileTest, FailedSaveLeavesThePreviousFileIntact) {
    test::TempDir dir;
    const auto previous = Hex("02 00 00 00 01 02 03");
    test::WriteFile(dir / "keep.kov", previous);
    AddRecords(10);
    FailingLineSettings failing;
    EXPECT_THROW(CaptureFile::Save(dir / "keep.kov", doc, failing), CaptureFileError);
    EXPECT_EQ(test::ReadFile(dir / "keep.kov"), previous);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()),
                            std::filesystem::directory_iterator()),
              1);
    // The parent directory is not created on the way; the save fails.
    EXPECT_THROW(CaptureFile::Save(dir / "no-such-dir" / "x.kov", doc, lines), CaptureFileError);
}

// Putting a new file in place under the link's own name would turn the link into a plain file and
// leave the real one stale. The save therefore has to reach the target, which grows from 1 byte to
// the 28 of an empty capture.
TEST_F(CaptureFileTest, SaveThroughASymbolicLinkKeepsTheLink) {
    test::TempDir dir;
    test::WriteFile(dir / "real.kov", Hex("00"));
    std::filesystem::create_symlink(dir / "real.kov", dir / "link.kov");
    CaptureFile::Save(dir / "link.kov", doc, lines);
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.kov"));
    EXPECT_EQ(test::ReadFile(dir / "real.kov").size(), 28u);
}

// The wall-clock start goes into the file after the last record and comes back from it; a file
// without it (every file written before) opens without one, and so does one with other bytes
// there.
TEST(CaptureFileStart, KeptAfterTheLastRecordAndReadBack) {
    test::TempDir dir;
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.AddCapturedRecord(test::MakeRecord(1, 1, test::Bytes("AB"), 10));
    ASSERT_TRUE(doc.wallClock.has_value());  // stamped as the first record arrived
    // Fixed values replace the stamp taken on arrival, so the block can be compared byte for byte.
    // They pair a wall time in nanoseconds with the tick count of the same moment.
    doc.wallClock = WallClock{1'700'000'000'123'456'789, 10};
    StoredLineSettings lines;
    const auto path = dir / "started.kov";
    ASSERT_EQ(CaptureFile::Save(path, doc, lines), 1u);
    const std::vector<std::uint8_t> bytes = test::ReadFile(path);
    ASSERT_GE(bytes.size(), 26u);
    // "KORVWALL", version 1, the nanoseconds and the ticks, little-endian.
    const std::vector<std::uint8_t> tail(bytes.end() - 26, bytes.end());
    // The 26 bytes are 8 of mark, 2 of version, 8 of nanoseconds and 8 of ticks; the last group is
    // the 10 set above.
    EXPECT_EQ(tail, test::Hex("4B 4F 52 56 57 41 4C 4C 01 00 15 CD 85 3D FE 9C 97 17 "
                              "0A 00 00 00 00 00 00 00"));

    CKorvaneDoc loaded(lock);
    (void)CaptureFile::Open(path, loaded, lines);
    EXPECT_EQ(loaded.wallClock, doc.wallClock);
    EXPECT_EQ(loaded.allRecords.size(), 1u);

    // Without the block: the same records, no start.
    std::vector<std::uint8_t> old(bytes.begin(), bytes.end() - 26);
    // The header still counts one record, so the reader knows the records are complete and takes
    // the end of the file there as normal.
    test::WriteFile(dir / "old.kov", old);
    CKorvaneDoc oldDoc(lock);
    (void)CaptureFile::Open(dir / "old.kov", oldDoc, lines);
    EXPECT_FALSE(oldDoc.wallClock.has_value());
    EXPECT_EQ(oldDoc.allRecords.size(), 1u);

    // Other bytes in its place are no start either, and no damage.
    std::vector<std::uint8_t> other = bytes;
    // Changes the first letter of the mark. The rest of the block is intact, so the mark alone
    // decides whether a start is taken from it.
    other[other.size() - 26] = 'X';
    test::WriteFile(dir / "other.kov", other);
    CKorvaneDoc otherDoc(lock);
    (void)CaptureFile::Open(dir / "other.kov", otherDoc, lines);
    EXPECT_FALSE(otherDoc.wallClock.has_value());

    // A new capture starts without one until its first record.
    doc.DeleteContents();
    // Clearing the document has to drop the start along with the records, or the next capture
    // would be dated by the previous one.
    EXPECT_FALSE(doc.wallClock.has_value());
}

}  // namespace
}  // namespace korvane
