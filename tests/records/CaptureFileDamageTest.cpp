/*
 * Feeds broken capture images to the reader and checks that each one fails with the right cause
 * and byte offset. DamageCases builds the images field by field with FileImage, and DamagedFile
 * runs them through CaptureFileReader::Read straight from memory. The last test goes through
 * CaptureFile::Open on a real file instead, and checks that a failed open leaves the document and
 * the line settings untouched.
 */
#include <gtest/gtest.h>

#include <mutex>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureFileReader.h"
#include "FakeTickCounter.h"
#include "FileImage.h"
#include "ScopedTickCounter.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using Cause = CaptureFileError::Cause;
using test::FileImage;

struct DamageCase {
    const char* name;
    FileImage image;
    Cause cause;
    // Where the unreadable field or entry begins, which need not be where the file ends: a file
    // cut after 3 bytes of the version reports 0.
    std::uint64_t offset;
};

// Offsets: the header without count is 26 bytes, the count 2; a class entry takes 28-41, so the
// first record's port is at 42, its length at 46 and its bytes from 50. A record without bytes has
// its warning at 70.
std::vector<DamageCase> DamageCases() {
    std::vector<DamageCase> cases;
    auto add = [&](const char* name, FileImage image, Cause cause, std::uint64_t offset) {
        cases.push_back({name, std::move(image), cause, offset});
    };
    add("ends inside the version", FileImage().HexBytes("02 00 00"), Cause::EndOfFile, 0);
    add("ends inside the line settings", FileImage().HexBytes("01 00 00 00 80 25 00 00 08"),
        Cause::EndOfFile, 9);
    add("ends before the record count", FileImage().DefaultHeader(), Cause::EndOfFile, 26);
    add("ends inside the class name",
        FileImage().DefaultHeader().U16(1).HexBytes("FF FF 06 00 08 00 43 4B"), Cause::EndOfFile,
        34);
    add("ends inside a record's bytes",
        FileImage().DefaultHeader().U16(1).ClassEntry(6).U32(1).U32(10).Text("AB"),
        Cause::EndOfFile, 50);
    // The stated length is about 4 GiB with 2 bytes present. It has to be checked against what is
    // left of the file, without adding it to a position in 32 bits, where it would wrap.
    add("record length far beyond the file",
        FileImage().DefaultHeader().U16(1).ClassEntry(6).U32(1).U32(0xFFFFFFFF).Text("AB"),
        Cause::EndOfFile, 50);
    add("more records counted than stored",
        FileImage().DefaultHeader().U16(2).ClassEntry(6).Body6(1, "A", 1), Cause::EndOfFile, 84);
    // The count is the largest 64-bit number, so reserving memory for it up front would fail with
    // another exception. The reader is expected to take the one stored record and fail where the
    // second should begin, at 96.
    add("64-bit count of records far beyond the file",
        FileImage()
            .DefaultHeader()
            .HexBytes("FF FF FF FF FF FF")
            .U64(~0ull)
            .ClassEntry(6)
            .Body6(1, "A", 1),
        Cause::EndOfFile, 32 + 8 + 14 + 42);
    // Each run of FF bytes says that a wider length follows: 1 byte, then 2, then 4, then the 8
    // bytes holding 2^62. These 15 bytes start at 70, so the text would begin at 85.
    add("text length far beyond the file",
        FileImage()
            .DefaultHeader()
            .U16(1)
            .ClassEntry(6)
            .U32(1)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(1)
            .U32(0)
            .HexBytes("FF FF FF FF FF FF FF")
            .U64(1ull << 62),
        Cause::EndOfFile, 85);
    // FF FE FF marks wide text, and the length after it is 0x80000000 units. At two bytes a unit
    // that makes 2^32 bytes, which would become 0 in 32-bit arithmetic and let the text pass as
    // empty.
    add("wide text length far beyond the file",
        FileImage()
            .DefaultHeader()
            .U16(1)
            .ClassEntry(6)
            .U32(1)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(1)
            .U32(0)
            .HexBytes("FF FE FF FF FF FF 00 00 00 80"),
        Cause::EndOfFile, 80);
    add("wide text marked twice",
        FileImage()
            .DefaultHeader()
            .U16(1)
            .ClassEntry(6)
            .U32(1)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(0)
            .U32(1)
            .U32(0)
            .HexBytes("FF FE FF FF FE FF 01 41 00"),
        Cause::BadText, 73);
    add("class of another name",
        FileImage().DefaultHeader().U16(1).ClassEntry(6, "CKovBlod").Body6(1, "A", 1),
        Cause::BadClass, 28);
    add("class name of another length", FileImage().DefaultHeader().U16(1).ClassEntry(6, "CObject"),
        Cause::BadClass, 28);
    add("null object", FileImage().DefaultHeader().U16(1).U16(0), Cause::BadIndex, 28);
    add("class reference before any class entry",
        FileImage().DefaultHeader().U16(1).HexBytes("01 80").Body6(1, "A", 1), Cause::BadIndex, 28);
    // Classes and records share one numbering: the class entry is 1 and the first record is 2. A
    // record may not stand in for a new one (02 00), nor be named as a class (02 80, where the top
    // bit means class).
    add("reference to an earlier record",
        FileImage().DefaultHeader().U16(2).ClassEntry(6).Body6(1, "A", 1).HexBytes("02 00"),
        Cause::BadIndex, 84);
    add("class reference to a record's number",
        FileImage().DefaultHeader().U16(2).ClassEntry(6).Body6(1, "A", 1).HexBytes("02 80"),
        Cause::BadIndex, 84);
    add("long reference to an earlier record",
        FileImage().DefaultHeader().U16(2).ClassEntry(6).Body6(1, "A", 1).HexBytes(
            "FF 7F 02 00 00 00"),
        Cause::BadIndex, 84);
    return cases;
}

class DamagedFile : public testing::TestWithParam<DamageCase> {};

TEST_P(DamagedFile, FailsWithItsCauseAndOffset) {
    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    StoredLineSettings lines;
    try {
        CaptureFileReader::Read(GetParam().image.bytes(), doc, lines);
        // Without this, an image that reads without an exception would let the test pass.
        FAIL() << "read a damaged file";
    } catch (const CaptureFileError& error) {
        EXPECT_EQ(error.cause(), GetParam().cause) << error.Describe();
        EXPECT_EQ(error.offset(), GetParam().offset) << error.Describe();
        EXPECT_TRUE(error.IsDamagedFile());
    }
    // The lock is free again after the failure.
    EXPECT_TRUE(doc.documentLock.try_lock());
    // The successful try_lock above holds the lock, which has to be released before the document
    // is destroyed.
    doc.documentLock.unlock();
}

// GoogleTest accepts only letters, digits and underscores in these names, so other characters are
// replaced. Case names must therefore still differ after the replacement.
INSTANTIATE_TEST_SUITE_P(Table, DamagedFile, testing::ValuesIn(DamageCases()),
                         [](const testing::TestParamInfo<DamageCase>& info) {
                             std::string name = info.param.name;
                             for (char& c : name) {
                                 // isalnum is undefined for negative values, which a plain char
                                 // can hold.
                                 if (!std::isalnum(static_cast<unsigned char>(c))) {
                                     c = '_';
                                 }
                             }
                             return name;
                         });

// A damaged file changes nothing: not the capture in memory, not the line settings of its header.
TEST(DamagedFileOpen, LeavesTheCaptureAndTheLineSettingsAsTheyWere) {
    test::FakeTickCounter machine(0, 4242);
    ScopedTickCounter scoped(machine);
    test::TempDir dir;
    FileImage image;
    image.HexBytes("02 00 00 00 B0 04 00 00 07 02 00 60 09 00 00 08 00 02").U64(1'000'000);
    // Three records are counted but two are stored, so the header and two whole records have been
    // read before the failure shows.
    image.U16(3).ClassEntry(6).Body6(1, "A", 1).HexBytes("01 80").Body6(2, "B", 2);
    test::WriteFile(dir / "cut.kov", image.bytes());

    std::mutex applicationLock;
    CKorvaneDoc doc(applicationLock);
    doc.AddCapturedRecord(test::MakeRecord(5, 1));
    // Neither the file's 1'000'000 nor the machine's 4242, so a value leaking in from either one
    // would be noticed.
    doc.counterFrequency = 99;
    StoredLineSettings lines;
    lines.SetLineSettings(0, {9600, 8, 1, 0});
    lines.SetLineSettings(1, {19200, 7, 2, 0});
    try {
        CaptureFile::Open(dir / "cut.kov", doc, lines);
        FAIL() << "opened a cut file";
    } catch (const CaptureFileError& error) {
        EXPECT_EQ(error.cause(), Cause::EndOfFile);
        EXPECT_EQ(error.offset(), image.size());
        EXPECT_EQ(error.Describe(),
                  "unexpected end of file at byte " + std::to_string(image.size()));
    }
    ASSERT_EQ(doc.allRecords.size(), 1u);
    EXPECT_EQ(doc.allRecords.front()->port, 5);
    EXPECT_EQ(doc.transientRecords.size(), 1u);
    EXPECT_EQ(doc.counterFrequency, 99);
    EXPECT_EQ(lines.GetLineSettings(0), (LineSettings{9600, 8, 1, 0}));
    EXPECT_EQ(lines.GetLineSettings(1), (LineSettings{19200, 7, 2, 0}));
}

}  // namespace
}  // namespace korvane
