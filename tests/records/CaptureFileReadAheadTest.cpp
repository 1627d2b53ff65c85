#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "CaptureFileError.h"
#include "CaptureFileReadAhead.h"
#include "CaptureFileStream.h"
#include "FileImage.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using test::FileImage;

struct Written {
    std::int32_t port;
    std::string bytes;
    std::int64_t ticks;
};

// A file of many small records and two of 100 KiB (each more than a batch's bytes), stored
// after `count` in the header: a count above the records stored makes the file end early.
std::vector<Written> WriteCapture(const std::filesystem::path& path, std::size_t stored,
                                  std::size_t count) {
    std::vector<Written> records;
    FileImage image;
    image.DefaultHeader().U16(static_cast<std::uint16_t>(count));
    for (std::size_t i = 0; i < stored; ++i) {
        std::string bytes(i % 7, static_cast<char>('a' + i % 26));
        if (i == 1500 || i == 1501) {
            bytes.assign(100 * 1024, static_cast<char>('0' + i % 10));
        }
        const Written record{static_cast<std::int32_t>(1 + i % 2), bytes,
                             static_cast<std::int64_t>(1000 * i)};
        if (i == 0) {
            image.ClassEntry(6);
        } else {
            image.U16(0x8001);  // the class entry above
        }
        image.Body6(record.port, record.bytes, record.ticks);
        records.push_back(record);
    }
    test::WriteFile(path, image.bytes());
    return records;
}

void ExpectRecord(const RecordView* record, const Written& expected, std::size_t index) {
    ASSERT_NE(record, nullptr) << index;
    EXPECT_EQ(record->port, expected.port) << index;
    EXPECT_EQ(std::string(record->data, record->data + record->length), expected.bytes) << index;
    EXPECT_EQ(record->startTicks, expected.ticks) << index;
}

void ExpectRecords(CaptureFileReadAhead& records, const std::vector<Written>& written) {
    for (std::size_t i = 0; i < written.size(); ++i) {
        ExpectRecord(records.Next(), written[i], i);
    }
}

TEST(CaptureFileReadAhead, HandsOutEveryRecordInTheFilesOrder) {
    const test::TempDir dir;
    const auto written = WriteCapture(dir / "many.kov", 5000, 5000);
    CaptureFileStream stream(dir / "many.kov");
    CaptureFileReadAhead records(stream);
    ExpectRecords(records, written);
    EXPECT_EQ(records.Next(), nullptr);
    EXPECT_EQ(records.Next(), nullptr);
}

// What the reader hands over is packed small: ports, line errors and stamps at the ends of their
// ranges, stamps going back, no bytes and a large record's bytes come out as they went in.
TEST(CaptureFileReadAhead, HandsOverEveryFieldWhateverItsValue) {
    struct Case {
        std::int32_t port;
        std::string bytes;
        std::uint32_t errors;
        std::int64_t ticks;
    };
    const std::vector<Case> cases = {
        {1, "a", 0, 5},
        {2, "", 0x1F, 3},
        {-7, "xyz", 0xFFFFFFFF, INT64_MAX},
        {INT32_MAX, "q", 0, INT64_MIN},
        {INT32_MIN, "", 8, 0},
        {1, std::string(70 * 1024, 'L'), 2, -1},
        {2, "\x01\x03\x00", 0x10, 1'000'000'000'000},
    };
    const test::TempDir dir;
    FileImage image;
    image.DefaultHeader().U16(static_cast<std::uint16_t>(cases.size())).ClassEntry(6);
    for (std::size_t i = 0; i < cases.size(); ++i) {
        if (i != 0) {
            image.U16(0x8001);
        }
        image.Body6(cases[i].port, cases[i].bytes, cases[i].ticks, cases[i].errors);
    }
    test::WriteFile(dir / "edges.kov", image.bytes());
    CaptureFileStream stream(dir / "edges.kov");
    CaptureFileReadAhead records(stream);
    for (const Case& expected : cases) {
        const RecordView* record = records.Next();
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->port, expected.port);
        EXPECT_EQ(std::string(record->data, record->data + record->length), expected.bytes);
        EXPECT_EQ(record->data == nullptr, expected.bytes.empty());
        EXPECT_EQ(record->errorMask, expected.errors);
        EXPECT_EQ(record->startTicks, expected.ticks);
    }
    EXPECT_EQ(records.Next(), nullptr);
}

// The reader takes from each record only what framing needs and steps over the rest: every
// record schema, with warnings in each form a file may hold. Status block 01/02/03, event mask 1,
// line errors 4, the 4-byte field DD DD DD DD, modem lines 0x10, stamp 0x55.
TEST(CaptureFileReadAhead, ReadsEveryRecordSchema) {
    const std::string status = "01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00";
    const std::string modemAndTicks = "10 00 00 00 55 00 00 00 00 00 00 00";
    std::string longWarning = "FF 00 01";  // 256 characters, the length in 16 bits
    for (int i = 0; i < 256; ++i) {
        longWarning += " 57";
    }
    struct Case {
        std::uint16_t schema;
        std::string body;  // after the port (1) and the bytes 41 42
        std::uint32_t errors;
        std::int64_t ticks;
    };
    const std::vector<Case> cases = {
        {0, "", 0, 0},
        {1, status, 4, 0},
        {2, status + " 01 57", 4, 0},
        {3, status + " 01 57 DD DD DD DD", 4, 0},
        {4, status + " 01 57 DD DD DD DD 10 00 00 00", 4, 0},
        {5, status + " 01 57 DD DD DD DD " + modemAndTicks, 4, 0x55},
        {6, status + " 01 57 " + modemAndTicks, 4, 0x55},
        {6, status + " FF FE FF 02 57 00 3D D8 " + modemAndTicks, 4, 0x55},  // wide, unpaired
        {6, status + " " + longWarning + " " + modemAndTicks, 4, 0x55},
        {9, status + " 00 " + modemAndTicks, 4, 0x55},
    };
    const test::TempDir dir;
    for (const Case& c : cases) {
        FileImage image;
        image.DefaultHeader().U16(2).ClassEntry(c.schema);
        image.HexBytes("01 00 00 00 02 00 00 00 41 42").HexBytes(c.body);
        image.HexBytes("01 80 02 00 00 00 01 00 00 00 43").HexBytes(c.body);
        test::WriteFile(dir / "schema.kov", image.bytes());
        CaptureFileStream stream(dir / "schema.kov");
        CaptureFileReadAhead records(stream);
        for (const auto& [port, bytes] : {std::pair{1, "AB"}, std::pair{2, "C"}}) {
            const RecordView* record = records.Next();
            ASSERT_NE(record, nullptr) << c.body;
            EXPECT_EQ(record->port, port);
            EXPECT_EQ(std::string(record->data, record->data + record->length), bytes);
            EXPECT_EQ(record->errorMask, c.errors);
            EXPECT_EQ(record->startTicks, c.ticks);
        }
        EXPECT_EQ(records.Next(), nullptr);
    }
}

// A record whose fields after its bytes are cut short is said to end where the field that is
// missing begins: the header and class entry take 42 bytes, the record's port, length and bytes
// 10 more, its status block 4 bytes a field.
TEST(CaptureFileReadAhead, ACutRecordIsReportedWhereItsMissingFieldBegins) {
    struct Case {
        std::string body;
        std::uint64_t offset;
    };
    const std::vector<Case> cases = {
        {"01 00 00 00 02 00", 56},                                                  // in queue
        {"01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00", 72},        // warning
        {"01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 05 57", 73},  // its text
        {"01 00 00 00 02 00 00 00 03 00 00 00 01 00 00 00 04 00 00 00 00 10 00 00 00 55", 77},
    };
    const test::TempDir dir;
    for (const Case& c : cases) {
        FileImage image;
        image.DefaultHeader().U16(1).ClassEntry(6);
        image.HexBytes("01 00 00 00 02 00 00 00 41 42").HexBytes(c.body);
        test::WriteFile(dir / "cut.kov", image.bytes());
        CaptureFileStream stream(dir / "cut.kov");
        CaptureFileReadAhead records(stream);
        try {
            (void)records.Next();
            FAIL() << "the cut record was handed out: " << c.body;
        } catch (const CaptureFileError& error) {
            EXPECT_EQ(error.cause(), CaptureFileError::Cause::EndOfFile) << c.body;
            EXPECT_EQ(error.offset(), c.offset) << c.body;
        }
    }
}

TEST(CaptureFileReadAhead, DamageIsThrownAfterTheRecordsBeforeIt) {
    const test::TempDir dir;
    const auto written = WriteCapture(dir / "short.kov", 3000, 3001);
    CaptureFileStream stream(dir / "short.kov");
    CaptureFileReadAhead records(stream);
    ExpectRecords(records, written);
    try {
        (void)records.Next();
        FAIL() << "the missing record was not reported";
    } catch (const CaptureFileError& error) {
        EXPECT_EQ(error.cause(), CaptureFileError::Cause::EndOfFile);
    }
    EXPECT_EQ(records.Next(), nullptr);
}

TEST(CaptureFileReadAhead, StopsReadingWhenTheCallerStopsEarly) {
    const test::TempDir dir;
    const auto written = WriteCapture(dir / "many.kov", 5000, 5000);
    CaptureFileStream stream(dir / "many.kov");
    {
        CaptureFileReadAhead records(stream);
        ExpectRecord(records.Next(), written[0], 0);
    }  // ends here, the reading thread joined, with most of the file unread
}

}  // namespace
}  // namespace korvane
