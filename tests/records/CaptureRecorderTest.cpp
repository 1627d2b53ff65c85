// Recording a capture to disk while it runs, and what an interrupted recording leaves.
#include <gtest/gtest.h>

#include <sys/file.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <chrono>
#include <mutex>
#include <thread>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "CaptureRecorder.h"
#include "CaptureRecovery.h"
#include "ChildProcess.h"
#include "FileImage.h"
#include "RecordingDirectory.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using Cause = CaptureFileError::Cause;

// Each test gets a fresh fixture, so a new folder, document and line settings. The tests build a
// recorder from a plan, attach it to the document as its journal, capture records, detach it, and
// then end the recording with Finish, Leave or Discard.
class CaptureRecorderTest : public testing::Test {
  protected:
    CaptureRecorderTest() {
        lines.SetLineSettings(0, {9600, 8, 1, 0});  // the header of FileImage::DefaultHeader
        lines.SetLineSettings(1, {9600, 8, 1, 0});
        doc.counterFrequency = 1'000'000'000;
    }

    // Sets neither rotation, sync period nor queue limit; a test that needs one changes the
    // returned plan before it builds the recorder. The 5 ms write period keeps the tests that poll
    // the disk short.
    CaptureRecorder::Plan PlanFor(const std::string& name) {
        CaptureRecorder::Plan plan;
        plan.target = dir / name;
        plan.writePeriod = 5ms;
        return plan;
    }
    // The record goes to the document and not to the recorder, so it reaches the file through the
    // journal that is attached. The second argument of MakeRecord is the same for every record
    // here.
    void Capture(std::int32_t port, const std::string& text, std::int64_t ticks) {
        doc.AddCapturedRecord(test::MakeRecord(port, 1, test::Bytes(text), ticks));
    }
    // Waits until the recording has written `bytes` bytes to its file.
    static bool WaitForSize(const std::filesystem::path& path, std::uintmax_t bytes) {
        // 400 tries with 5 ms between them give the writer at least two seconds before the wait
        // counts as failed.
        for (int i = 0; i < 400; ++i) {
            std::error_code error;
            // When the file cannot be read, file_size returns the largest possible value, which
            // would pass the comparison; the test of the error code is what keeps a missing file
            // from counting as large enough.
            if (std::filesystem::file_size(path, error) >= bytes && !error) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    // Members are destroyed in reverse order, so the folder outlives the document and the line
    // settings. The lock has to stand before the document, whose constructor is given it.
    test::TempDir dir;
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    StoredLineSettings lines;
};

TEST_F(CaptureRecorderTest, CompleteRecordingIsTheCaptureFileWithItsCountInThe32BitForm) {
    Capture(1, "AB", 10);  // before the recording starts: the journal takes it first
    // The file is made under a ".partial" name by the constructor, before a journal is attached or
    // a record is written. The final name appears with Finish.
    CaptureRecorder recorder(PlanFor("x.kov"), lines, doc.counterFrequency);
    EXPECT_EQ(recorder.CurrentFile(), dir / "x.kov.partial");
    (void)doc.AttachJournal(&recorder);
    Capture(2, "C", 20);
    Capture(1, "", 30);
    (void)doc.AttachJournal(nullptr);
    // The document still takes this record, but the count of three and the expected bytes below
    // both leave it out.
    Capture(1, "late", 40);  // after the journal was detached: not recorded
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;

    test::FileImage expected;
    // FF FF announces the 32-bit count, here 3 with its lowest byte first. The first record
    // follows a full class entry, while each later one has just the two bytes 01 80 in front of
    // it.
    expected.DefaultHeader().HexBytes("FF FF 03 00 00 00");
    expected.ClassEntry(6).Body6(1, "AB", 10);
    expected.HexBytes("01 80").Body6(2, "C", 20);
    expected.HexBytes("01 80").Body6(1, "", 30);
    // Then the start time, taken as the first record came: the magic, version 1, the
    // nanoseconds since 1970 (within this test's run) and the counter's ticks.
    const std::vector<std::uint8_t> file = test::ReadFile(dir / "x.kov");
    // The closing block is 26 bytes: 10 for the magic and the version, 8 for the nanoseconds and 8
    // for the ticks. The clock value differs from run to run, so the block is cut off before the
    // rest is compared byte for byte.
    ASSERT_EQ(file.size(), expected.bytes().size() + 26);
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end() - 26), expected.bytes());
    const std::vector<std::uint8_t> block(file.end() - 26, file.end());
    EXPECT_EQ(std::vector<std::uint8_t>(block.begin(), block.begin() + 10),
              test::Hex("4B 4F 52 56 57 41 4C 4C 01 00"));
    std::int64_t nanoseconds = 0;
    // Goes from the highest byte down to the lowest because the value is stored lowest byte first.
    // With the bytes 01 02 and then zeros, the loop ends at 2 * 256 + 1 = 513.
    for (int i = 7; i >= 0; --i) {
        nanoseconds = nanoseconds * 256 + block[10 + static_cast<std::size_t>(i)];
    }
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    EXPECT_LE(nanoseconds, now);
    // The lower bound is one minute before now, wide enough for a slow machine and still narrow
    // enough to catch a wrong unit or a wrong epoch.
    EXPECT_GT(nanoseconds, now - 60'000'000'000);
    EXPECT_FALSE(std::filesystem::exists(dir / "x.kov.partial"));
    EXPECT_EQ(recorder.CompletedRecords(), 3u);
}

// A recording into one file that holds as many records as a file can takes no more and is
// completed with them, not failed (fewer records per file than 4294967294 here).
TEST_F(CaptureRecorderTest, FullFileEndsTheRecordingWithTheFileComplete) {
    auto plan = PlanFor("full.kov");
    plan.maxRecords = 2;
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    (void)doc.AttachJournal(&recorder);
    Capture(1, "A", 1);
    Capture(2, "B", 2);
    Capture(1, "C", 3);  // one more than the file holds
    ASSERT_TRUE(test::WaitFor([&] { return recorder.Full(); }, 10s));
    Capture(1, "D", 4);
    (void)doc.AttachJournal(nullptr);
    EXPECT_FALSE(recorder.Problem().has_value());
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    test::FileImage expected;
    expected.DefaultHeader().HexBytes("FF FF 02 00 00 00");
    expected.ClassEntry(6).Body6(1, "A", 1);
    expected.HexBytes("01 80").Body6(2, "B", 2);
    const std::vector<std::uint8_t> file = test::ReadFile(dir / "full.kov");
    ASSERT_EQ(file.size(), expected.bytes().size() + 26);  // and the start time
    EXPECT_EQ(std::vector<std::uint8_t>(file.begin(), file.end() - 26), expected.bytes());
    EXPECT_EQ(recorder.CompletedRecords(), 2u);
}

TEST_F(CaptureRecorderTest, EmptyRecordingCompletesAsTheEmptyCaptureFile) {
    CaptureRecorder recorder(PlanFor("empty.kov"), lines, doc.counterFrequency);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    test::FileImage expected;
    // With no record the count takes the short 16-bit form, and no start time follows it, as that
    // is taken when the first record comes.
    expected.DefaultHeader().HexBytes("00 00");
    EXPECT_EQ(test::ReadFile(dir / "empty.kov"), expected.bytes());
}

TEST_F(CaptureRecorderTest, InterruptedRecordingIsRefusedByReadersAndRecoveredUpToItsTornRecord) {
    std::filesystem::path partial;
    {
        CaptureRecorder recorder(PlanFor("cut.kov"), lines, doc.counterFrequency);
        partial = recorder.CurrentFile();
        (void)doc.AttachJournal(&recorder);
        Capture(1, "one", 1);
        Capture(2, "two", 2);
        Capture(1, "three", 3);
        // The sum is 32 bytes of header and count, then 14 + 44 for "one" with the class entry, 2
        // + 44 for "two" and 2 + 46 for "three": 184 bytes. A record takes 41 bytes plus its data.
        // Without the wait, Leave could come before the writer has put the last record on disk.
        ASSERT_TRUE(WaitForSize(partial, 32 + (14 + 44) + (2 + 44) + (2 + 46)));
        (void)doc.AttachJournal(nullptr);
        recorder.Leave();  // as a kill: the file stays as it is
    }
    // The interruption tore the last record.
    auto bytes = test::ReadFile(partial);
    test::FileImage interrupted;
    // The count still reads 0 although three records follow, and it already has the 32-bit form. A
    // completed empty capture has the short 00 00 instead, so the two differ on disk.
    interrupted.DefaultHeader().HexBytes("FF FF 00 00 00 00");
    interrupted.ClassEntry(6).Body6(1, "one", 1).HexBytes("01 80").Body6(2, "two", 2);
    interrupted.HexBytes("01 80").Body6(1, "three", 3);
    ASSERT_EQ(bytes, interrupted.bytes());
    // Cuts 184 bytes down to 179. The entry of "three" keeps 43 of its 48 bytes, which makes it
    // unreadable as a record, while the two before it stay whole.
    bytes.resize(bytes.size() - 5);
    test::WriteFile(partial, bytes);

    std::mutex lock;
    CKorvaneDoc other(lock);
    StoredLineSettings otherLines;
    try {
        // Opened without the last argument, an interrupted file is refused, so a caller has to ask
        // for recovery explicitly.
        CaptureFile::Open(partial, other, otherLines);
        FAIL() << "an interrupted recording opened as a capture";
    } catch (const CaptureFileError& error) {
        EXPECT_EQ(error.cause(), Cause::Interrupted);
    }
    // The document that the refused open was given is used again, so the size of two checked below
    // also shows that no records of that first try remain in it.
    const CaptureFileInfo info =
        CaptureFile::Open(partial, other, otherLines, CaptureFile::Interrupted::Recover);
    EXPECT_TRUE(info.interrupted);
    EXPECT_EQ(info.recordCount, 2u);
    EXPECT_EQ(info.droppedBytes, 2u + 46u - 5u);  // the torn entry of "three"
    ASSERT_EQ(other.allRecords.size(), 2u);
    EXPECT_EQ(test::RecordBytes(*other.allRecords[1]), test::Bytes("two"));

    // The same result is now reached from the file alone, without a document, and both ways have
    // to agree on two records and 43 dropped bytes.
    const CaptureRecovery recovery(partial);
    EXPECT_TRUE(recovery.IsInterrupted());
    EXPECT_EQ(recovery.CompleteRecords(), 2u);
    EXPECT_EQ(recovery.DroppedBytes(), 2u + 46u - 5u);
    recovery.WriteTo(dir / "recovered.kov");
    test::FileImage expected;
    // The recovered file gets the real count, 2. It ends after "two" without a start time, since
    // the torn file had none to carry over.
    expected.DefaultHeader().HexBytes("FF FF 02 00 00 00");
    expected.ClassEntry(6).Body6(1, "one", 1).HexBytes("01 80").Body6(2, "two", 2);
    EXPECT_EQ(test::ReadFile(dir / "recovered.kov"), expected.bytes());
}

TEST_F(CaptureRecorderTest, HeaderFollowsTheLineSettingsWhileRecording) {
    auto plan = PlanFor("lines.kov");
    plan.syncPeriod = 10ms;
    // The recorder follows later changes of the line settings it is given here, so they have to
    // live at least as long as the recording.
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    (void)doc.AttachJournal(&recorder);
    lines.SetLineSettings(0, {19200, 7, 2, 0});  // a detection step
    Capture(1, "x", 1);
    const auto partial = recorder.CurrentFile();
    bool updated = false;
    for (int i = 0; i < 400 && !updated; ++i) {
        std::this_thread::sleep_for(5ms);
        const auto bytes = test::ReadFile(partial);
        // 19200 is 0x4B00 and is stored lowest byte first, so bytes 4 and 5 of the header become
        // 00 4B. Bytes 8 and 9 hold the next two settings of the first line, 7 and 2.
        updated = bytes.size() > 8 && bytes[4] == 0x00 && bytes[5] == 0x4B && bytes[8] == 7 &&
                  bytes[9] == 2;
    }
    EXPECT_TRUE(updated) << "the interrupted file would claim the old line settings";
    // Changed right before the end with no wait, so Finish itself has to bring the header up to
    // date; the last periodic update may have been made before this.
    lines.SetLineSettings(1, {4800, 5, 0, 1});
    (void)doc.AttachJournal(nullptr);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    std::mutex lock;
    CKorvaneDoc loaded(lock);
    StoredLineSettings loadedLines;
    CaptureFile::Open(dir / "lines.kov", loaded, loadedLines);
    EXPECT_EQ(loadedLines.GetLineSettings(0), (LineSettings{19200, 7, 2, 0}));
    EXPECT_EQ(loadedLines.GetLineSettings(1), (LineSettings{4800, 5, 0, 1}));
}

TEST_F(CaptureRecorderTest, RotationBySizeMakesCompleteNumberedFiles) {
    // Each record entry after the first of a file is 2 + 43 bytes ("ab": 41 + 2 data bytes);
    // the 26 bytes of the start time end each file.
    auto plan = PlanFor("long.kov");
    // 32 + 57 + 45 + 26 = 160 bytes. The start time is part of the sum because it is still to be
    // added when a file is completed; a third record would need 45 bytes more and so opens the
    // next file.
    plan.rotateBytes = 32 + (14 + 43) + (2 + 43) + 26;  // two records per file
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    // With rotation the number is in the name from the first file on, even if no second one ever
    // follows.
    EXPECT_EQ(recorder.CurrentFile(), dir / "long-00001.kov.partial");
    (void)doc.AttachJournal(&recorder);
    for (int i = 0; i < 5; ++i) {
        Capture(1, "ab", i);
    }
    (void)doc.AttachJournal(nullptr);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    const std::vector<std::filesystem::path> files{dir / "long-00001.kov", dir / "long-00002.kov",
                                                   dir / "long-00003.kov"};
    EXPECT_EQ(recorder.CompletedFiles(), files);
    EXPECT_EQ(recorder.CompletedRecords(), 5u);
    // Five records at two per file leave one for the last, which Finish completes although it is
    // not full.
    const std::uint64_t counts[] = {2, 2, 1};
    for (std::size_t i = 0; i < files.size(); ++i) {
        std::mutex lock;
        CKorvaneDoc part(lock);
        StoredLineSettings partLines;
        const auto info = CaptureFile::Open(files[i], part, partLines);
        EXPECT_EQ(info.recordCount, counts[i]) << files[i];
        EXPECT_LE(std::filesystem::file_size(files[i]), plan.rotateBytes);
        // The ticks are the loop index of the capture, so the files start with 0, 2 and 4. A
        // record lost, doubled or put in the wrong file at a rotation would shift these.
        EXPECT_EQ(part.allRecords.front()->startTicks, static_cast<std::int64_t>(2 * i));
    }
    // Counts whatever is in the folder, so a leftover partial or an empty fourth file would fail
    // here.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir.path()), {}), 3);
}

// Each completed part keeps the marks of its own records, numbered from its first record: marks
// set before the recording started and while it ran, less those taken away.
TEST_F(CaptureRecorderTest, EachPartKeepsTheMarksOfItsRecords) {
    Capture(1, "ab", 0);
    doc.Mark(0, "before");
    auto plan = PlanFor("marked.kov");
    plan.maxRecords = 2;  // two records per part
    plan.rotateBytes = 1 << 20;
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    (void)doc.AttachJournal(&recorder);
    // Each mark comes before the record that completes its part (the part's third).
    Capture(1, "ab", 1);
    doc.Mark(1, "one");
    Capture(1, "ab", 2);
    doc.Mark(2);
    Capture(1, "ab", 3);
    doc.Mark(3, "gone");
    EXPECT_TRUE(doc.Unmark(3));
    Capture(1, "ab", 4);
    doc.Mark(4, "four");
    (void)doc.AttachJournal(nullptr);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    using Marks = std::vector<std::pair<std::uint64_t, std::string>>;
    const std::vector<std::pair<std::filesystem::path, Marks>> parts = {
        {dir / "marked-00001.kov", {{0, "before"}, {1, "one"}}},
        {dir / "marked-00002.kov", {{0, ""}}},
        {dir / "marked-00003.kov", {{0, "four"}}}};
    ASSERT_EQ(recorder.CompletedFiles().size(), parts.size());
    for (const auto& [file, marks] : parts) {
        std::mutex lock;
        CKorvaneDoc part(lock);
        StoredLineSettings partLines;
        const auto info = CaptureFile::Open(file, part, partLines);
        EXPECT_EQ(info.marksProblem, "") << file;
        EXPECT_EQ(Marks(part.marks.begin(), part.marks.end()), marks) << file;
        EXPECT_TRUE(part.wallClock.has_value()) << file;  // still after the marks
    }
}

// A recording that is killed keeps its marks beside its file for the recovery: the recovered
// capture has the marks of its complete records (one on a record the kill cut off is not); a
// completed or discarded recording leaves nothing beside it.
TEST_F(CaptureRecorderTest, MarksOfAKilledRecordingAreRecoveredWithItsRecords) {
    std::filesystem::path partial;
    {
        CaptureRecorder recorder(PlanFor("marked.kov"), lines, doc.counterFrequency);
        partial = recorder.CurrentFile();
        (void)doc.AttachJournal(&recorder);
        Capture(1, "one", 1);
        Capture(2, "two", 2);
        Capture(1, "three", 3);
        doc.Mark(1, "parity error on COM2");
        doc.Mark(2, "cut off");
        doc.Mark(0);
        ASSERT_TRUE(WaitForSize(partial, 32 + (14 + 44) + (2 + 44) + (2 + 46)));
        ASSERT_TRUE(WaitForSize(CaptureRecorder::MarksBeside(partial), 1));
        (void)doc.AttachJournal(nullptr);
        recorder.Leave();  // as a kill
    }
    auto bytes = test::ReadFile(partial);
    bytes.resize(bytes.size() - 5);  // the kill tore "three"
    test::WriteFile(partial, bytes);
    using Marks = std::vector<std::pair<std::uint64_t, std::string>>;
    const Marks expected = {{0, ""}, {1, "parity error on COM2"}};
    // Recovered into a file (kovtool recover), or opened as it is (the window's recovery).
    const CaptureRecovery recovery(partial);
    ASSERT_EQ(recovery.CompleteRecords(), 2u);
    recovery.WriteTo(dir / "recovered.kov");
    std::mutex lock;
    CKorvaneDoc recovered(lock);
    StoredLineSettings recoveredLines;
    const auto info = CaptureFile::Open(dir / "recovered.kov", recovered, recoveredLines);
    EXPECT_EQ(info.marksProblem, "");
    EXPECT_EQ(Marks(recovered.marks.begin(), recovered.marks.end()), expected);
    CKorvaneDoc opened(lock);
    (void)CaptureFile::Open(partial, opened, recoveredLines, CaptureFile::Interrupted::Recover);
    EXPECT_EQ(Marks(opened.marks.begin(), opened.marks.end()), expected);

    for (const bool complete : {true, false}) {
        CaptureRecorder recorder(PlanFor(complete ? "done.kov" : "dropped.kov"), lines,
                                 doc.counterFrequency);
        const std::filesystem::path file = recorder.CurrentFile();
        (void)doc.AttachJournal(&recorder);
        doc.Mark(0, "kept");
        ASSERT_TRUE(WaitForSize(CaptureRecorder::MarksBeside(file), 1)) << complete;
        (void)doc.AttachJournal(nullptr);
        std::string error;
        if (complete) {
            ASSERT_TRUE(recorder.Finish(error)) << error;
        } else {
            recorder.Discard();
        }
        EXPECT_FALSE(std::filesystem::exists(CaptureRecorder::MarksBeside(file))) << complete;
    }
}

TEST_F(CaptureRecorderTest, RotationByAgeCompletesFilesOnTime) {
    auto plan = PlanFor("timed.kov");
    plan.rotateAge = 100ms;
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    (void)doc.AttachJournal(&recorder);
    Capture(1, "a", 1);
    // The first file is completed once it is old enough, without waiting for the next record.
    for (int i = 0; i < 200 && recorder.CompletedRecords() == 0; ++i) {
        std::this_thread::sleep_for(5ms);
    }
    // The loop above gives up after 200 waits of 5 ms, about a second against an age of 100 ms.
    // The count covers records in completed files, which is why it stays 0 while the first file is
    // still being written.
    EXPECT_EQ(recorder.CompletedRecords(), 1u);
    // Comes after the first file was closed, so it has to land in a second one.
    Capture(1, "b", 2);
    (void)doc.AttachJournal(nullptr);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    EXPECT_EQ(recorder.CompletedFiles(), (std::vector<std::filesystem::path>{
                                             dir / "timed-00001.kov", dir / "timed-00002.kov"}));
}

// A rotating recording started again with the same target goes on after the highest part an
// earlier one left, complete or still recorded; other files with similar names are no parts.
TEST_F(CaptureRecorderTest, RotationGoesOnAfterThePartsOfAnEarlierRecording) {
    // Each case lists the files already present, the part number expected and the name the
    // recording then gets. A gap is not filled: parts 1 and 5 lead to 6. The last case has names
    // that miss the pattern by a digit count, an extension, a prefix or a suffix, and numbering
    // starts at 1.
    const struct {
        std::vector<std::string> there;
        unsigned first;
        std::string partial;
    } cases[] = {
        {{}, 1, "long-00001.kov.partial"},
        {{"long-00001.kov", "long-00002.kov", "long-00003.kov"}, 4, "long-00004.kov.partial"},
        {{"long-00002.kov.partial"}, 3, "long-00003.kov.partial"},
        {{"long-00001.kov", "long-00005.kov.3.partial"}, 6, "long-00006.kov.partial"},
        {{"long-00009.kov.x.partial", "long-2.kov", "long-0009.kov", "long-000009.kov",
          "long-00009.txt", "other-00009.kov", "long-00009.kov~"},
         1,
         "long-00001.kov.partial"},
    };
    int run = 0;
    for (const auto& c : cases) {
        const std::filesystem::path place = dir / std::to_string(++run);
        std::filesystem::create_directory(place);
        for (const std::string& name : c.there) {
            // The content includes the file's own name, so the check at the end notices a file
            // that was overwritten as well as one that was swapped with another.
            test::WriteFile(place / name, test::Bytes("earlier " + name));
        }
        auto plan = PlanFor("");
        plan.target = place / "long.kov";
        // Turns numbering on, while an hour is far too long for a rotation to happen during the
        // test.
        plan.rotateAge = 1h;
        CaptureRecorder recorder(plan, lines, doc.counterFrequency);
        EXPECT_EQ(recorder.FirstPartIndex(), c.first) << run;
        EXPECT_EQ(recorder.CurrentFile(), place / c.partial) << run;
        std::string error;
        ASSERT_TRUE(recorder.Finish(error)) << error;
        for (const std::string& name : c.there) {
            EXPECT_EQ(test::ReadFile(place / name), test::Bytes("earlier " + name)) << name;
        }
    }
}

// A part never replaces a file, also not one that appears while the part is recorded: the part
// takes the next number, and the numbering goes on from there.
TEST_F(CaptureRecorderTest, PartNeverReplacesAFileMadeWhileItWasRecorded) {
    auto plan = PlanFor("long.kov");
    plan.rotateBytes = 32 + (14 + 43) + (2 + 43) + 26;  // two records per file
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    EXPECT_EQ(recorder.FirstPartIndex(), 1u);
    // Written after the recorder chose number 1 and while its file is still named
    // "long-00001.kov.partial", so the clash shows up when the part is completed.
    test::WriteFile(dir / "long-00001.kov", test::Bytes("another capture"));
    (void)doc.AttachJournal(&recorder);
    // Two records fill the first part, which finds its name taken and becomes number 2. The third
    // record goes to the next part, which has to be 3 and not 2 again.
    for (int i = 0; i < 3; ++i) {
        Capture(1, "ab", i);
    }
    (void)doc.AttachJournal(nullptr);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    EXPECT_EQ(recorder.CompletedFiles(),
              (std::vector<std::filesystem::path>{dir / "long-00002.kov", dir / "long-00003.kov"}));
    EXPECT_EQ(test::ReadFile(dir / "long-00001.kov"), test::Bytes("another capture"));
    std::mutex lock;
    CKorvaneDoc part(lock);
    StoredLineSettings partLines;
    EXPECT_EQ(CaptureFile::Open(dir / "long-00002.kov", part, partLines).recordCount, 2u);
}

TEST_F(CaptureRecorderTest, DiskThatCannotKeepUpStopsTheRecordingNotTheCapture) {
    auto plan = PlanFor("slow.kov");
    plan.writePeriod = 10s;  // the writer does not come round while the records arrive
    // The limit is in bytes: a hundred records would not reach 1000 if it counted records. At 2 +
    // 41 + 10 = 53 bytes an entry, they come to about 5300.
    plan.queueLimit = 1000;
    CaptureRecorder recorder(plan, lines, doc.counterFrequency);
    (void)doc.AttachJournal(&recorder);
    for (int i = 0; i < 100; ++i) {
        Capture(1, "0123456789", i);
    }
    // The document keeps every record, those from after the recording failed included.
    EXPECT_EQ(doc.allRecords.size(), 100u);
    // Asked while the journal is still attached, so a caller can learn of the failure during the
    // capture and not first from Finish.
    ASSERT_TRUE(recorder.Problem().has_value());
    EXPECT_EQ(*recorder.Problem(), "the disk cannot keep up with the capture");
    (void)doc.AttachJournal(nullptr);
    std::string error;
    // A failed Finish does not delete what was written; the partial file stays until the caller
    // decides, here with Discard.
    EXPECT_FALSE(recorder.Finish(error));
    EXPECT_TRUE(std::filesystem::exists(dir / "slow.kov.partial"));  // left for the caller
    recorder.Discard();
    EXPECT_FALSE(std::filesystem::exists(dir / "slow.kov.partial"));
}

TEST_F(CaptureRecorderTest, PartialOfAnEarlierCaptureIsNeverOverwritten) {
    test::WriteFile(dir / "x.kov.partial", test::Bytes("earlier"));
    CaptureRecorder recorder(PlanFor("x.kov"), lines, doc.counterFrequency);
    // The number goes between the target's name and ".partial", so the final name is still
    // "x.kov".
    EXPECT_EQ(recorder.CurrentFile(), dir / "x.kov.2.partial");
    EXPECT_EQ(test::ReadFile(dir / "x.kov.partial"), test::Bytes("earlier"));
    recorder.Discard();
}

TEST_F(CaptureRecorderTest, TargetAtTheNameLimitIsRecordedUnderAShortNameThenPutInPlace) {
    // 251 + 4 = 255, the longest file name common Linux file systems accept. Adding the 8
    // characters of ".partial" would give 263, and the file could not be created.
    const std::string name = std::string(251, 'n') + ".kov";  // 255 characters: no room left
    CaptureRecorder recorder(PlanFor(name), lines, doc.counterFrequency);
    EXPECT_LT(recorder.CurrentFile().filename().string().size(), 64u);
    EXPECT_EQ(recorder.CurrentFile().extension(), ".partial");
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    test::FileImage expected;
    expected.DefaultHeader().HexBytes("00 00");
    EXPECT_EQ(test::ReadFile(dir / name), expected.bytes());
}

TEST_F(CaptureRecorderTest, UnwritableTargetIsKnownAtOnce) {
    auto plan = PlanFor("x.kov");
    plan.target = dir / "missing" / "x.kov";
    // The constructor itself throws, as it creates the file, so a caller sees the problem before
    // any record is captured.
    EXPECT_THROW(CaptureRecorder(plan, lines, doc.counterFrequency), CaptureFileError);
}

// The recording is made beside a link and renamed to where the link leads once complete: a place
// that cannot take the file is known before the capture, not at its end.
TEST_F(CaptureRecorderTest, LinkToAPlaceThatCannotTakeTheFileIsKnownAtOnce) {
    // A plain file that the second case uses as if it were a folder.
    test::WriteFile(dir / "file", {});
    const struct {
        std::string leadsTo;
        std::string says;
    } cases[] = {
        {"missing/dir/y.kov", "and " + (dir / "missing/dir").string() + " does not exist"},
        {"file/y.kov", "and " + (dir / "file").string() + " is not a directory"},
    };
    for (const auto& c : cases) {
        // create_symlink fails if the name exists, so the link of the previous case has to go
        // first. In the first case there is nothing to remove, which is no error.
        std::filesystem::remove(dir / "link.kov");
        std::filesystem::create_symlink(dir / c.leadsTo, dir / "link.kov");
        try {
            CaptureRecorder recorder(PlanFor("link.kov"), lines, doc.counterFrequency);
            ADD_FAILURE() << "recording through a link to " << c.leadsTo;
            recorder.Discard();
        } catch (const CaptureFileError& error) {
            EXPECT_EQ(error.detail(),
                      "it is a symbolic link to " + (dir / c.leadsTo).string() + ", " + c.says);
        }
        // A refused recording leaves no partial file beside the link.
        EXPECT_FALSE(std::filesystem::exists(dir / "link.kov.partial")) << c.leadsTo;
    }
    // A link to a place that can take it: the file goes there, the link stays.
    std::filesystem::create_directory(dir / "real");
    std::filesystem::remove(dir / "link.kov");
    // A relative link is resolved from the folder that holds it, not from the working directory,
    // so this leads to "real" inside the test's folder.
    std::filesystem::create_symlink("real/y.kov", dir / "link.kov");
    CaptureRecorder recorder(PlanFor("link.kov"), lines, doc.counterFrequency);
    std::string error;
    ASSERT_TRUE(recorder.Finish(error)) << error;
    // Renaming onto the link's own path would replace the link with the file. That it is still a
    // link shows that the rename went to the place it leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.kov"));
    EXPECT_TRUE(std::filesystem::is_regular_file(dir / "real/y.kov"));
}

TEST_F(CaptureRecorderTest, LinkToAnotherFileSystemIsKnownAtOnce) {
    // A writable array, because mkdtemp puts the name it made in place of the X characters.
    char pattern[] = "/dev/shm/korvane-test-XXXXXX";
    struct stat here {};
    struct stat there {};
    if (::stat(dir.path().c_str(), &here) != 0 || ::mkdtemp(pattern) == nullptr) {
        GTEST_SKIP() << "no /dev/shm";
    }
    const std::filesystem::path other = pattern;
    // The test needs two devices, since a rename cannot cross from one file system to another.
    // GTEST_SKIP returns from the test, so the new folder is removed before it.
    if (::stat(other.c_str(), &there) != 0 || there.st_dev == here.st_dev) {
        std::filesystem::remove_all(other);
        GTEST_SKIP() << "/dev/shm is on the file system of " << dir.path();
    }
    std::filesystem::create_symlink(other / "y.kov", dir / "link.kov");
    EXPECT_THROW(CaptureRecorder(PlanFor("link.kov"), lines, doc.counterFrequency),
                 CaptureFileError);
    EXPECT_FALSE(std::filesystem::exists(dir / "link.kov.partial"));
    // This folder lies outside the fixture's own, so it has to be removed by hand.
    std::filesystem::remove_all(other);
}

TEST_F(CaptureRecorderTest, AbandonedRecordingsAreThoseNoRecorderHolds) {
    auto plan = PlanFor("");
    plan.journal = true;
    plan.target = RecordingDirectory::NewRecordingName(dir.path());
    {
        CaptureRecorder left(plan, lines, doc.counterFrequency);
        // Leaves the file on disk, and the end of the block destroys the recorder, so no one holds
        // the file afterwards.
        left.Leave();
    }
    plan.target = dir / "capture-running.kov.partial";
    // Stays alive while the folder is searched; its file has to be passed over even though the
    // recorder belongs to the same process.
    CaptureRecorder running(plan, lines, doc.counterFrequency);
    test::WriteFile(dir / "other.kov", {});
    const auto abandoned = RecordingDirectory::Abandoned(dir.path());
    // Of three files one is reported: the running recording is still held, and "other.kov" is not
    // an unfinished recording.
    ASSERT_EQ(abandoned.size(), 1u);
    EXPECT_NE(abandoned[0], running.CurrentFile());
    running.Discard();
}

}  // namespace
}  // namespace korvane
