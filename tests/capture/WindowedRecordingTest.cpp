#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "FileImage.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"
#include "WindowedRecording.h"

namespace korvane {
namespace {

constexpr std::int64_t kSecond = 1'000'000;  // ticks of the test's counter

class WindowedRecordingTest : public testing::Test {
  protected:
    WindowedRecordingTest() { doc.counterFrequency = kSecond; }

    // Record `n`, "r<n>", stamped n seconds in.
    void Capture(int n) {
        doc.AddCapturedRecord(
            test::MakeRecord(1, 1, test::Bytes("r" + std::to_string(n)), n * kSecond));
        const std::lock_guard lock(doc.documentLock);
        doc.transientRecords.clear();  // nobody shows them
    }
    [[nodiscard]] std::uint64_t End() const {
        const std::lock_guard lock(doc.documentLock);
        return doc.allRecords.Store().End();
    }
    [[nodiscard]] std::size_t InMemory() const {
        const std::lock_guard lock(doc.documentLock);
        return doc.allRecords.size();
    }
    // The bytes of the records of a capture file, as text.
    [[nodiscard]] std::vector<std::string> RecordsIn(const std::filesystem::path& path) {
        std::mutex lock;
        CKorvaneDoc read(lock);
        StoredLineSettings lines;
        (void)CaptureFile::Open(path, read, lines);
        std::vector<std::string> texts;
        for (const auto& record : read.allRecords) {
            const auto bytes = test::RecordBytes(*record);
            texts.emplace_back(bytes.begin(), bytes.end());
        }
        return texts;
    }

    test::TempDir dir;
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    StoredLineSettings lines;
};

// Records one a second and a trigger at 10 s, 2 s before and 3 s after: the file holds records 8
// to 13 and no other; what is decided leaves memory as the capture goes on, and what is still
// open at the end is decided with the triggers known.
TEST_F(WindowedRecordingTest, KeepsExactlyTheRecordsAroundTheTrigger) {
    CaptureRecorder::Plan plan;
    plan.target = dir / "cut.kov";
    WindowedRecording recording(
        doc, std::make_unique<CaptureRecorder>(plan, lines, doc.counterFrequency), 2 * kSecond,
        3 * kSecond);
    for (int n = 0; n <= 9; ++n) {
        Capture(n);
    }
    recording.Decide(End(), 9 * kSecond);  // a trigger up to 11 s could still reach 9 s
    EXPECT_EQ(recording.Dropped(), 8u);    // 0 to 7
    EXPECT_EQ(recording.Next(), 8u);
    EXPECT_EQ(InMemory(), 2u);  // the ring: 8 and 9
    recording.Trigger(10 * kSecond);
    for (int n = 10; n <= 20; ++n) {
        Capture(n);
    }
    recording.Decide(End(), 20 * kSecond);
    EXPECT_EQ(recording.Kept(), 6u);
    EXPECT_EQ(recording.Dropped(), 8u + 5u);  // 14 to 18
    EXPECT_EQ(InMemory(), 2u);                // 19 and 20
    std::string error;
    ASSERT_TRUE(recording.Finish(End(), error)) << error;
    EXPECT_EQ(recording.Dropped(), 15u);
    EXPECT_EQ(InMemory(), 0u);
    EXPECT_EQ(RecordsIn(dir / "cut.kov"),
              (std::vector<std::string>{"r8", "r9", "r10", "r11", "r12", "r13"}));
}

// Two triggers whose windows overlap keep one run of records, each once.
TEST_F(WindowedRecordingTest, OverlappingWindowsJoinIntoOneRunOfRecords) {
    CaptureRecorder::Plan plan;
    plan.target = dir / "joined.kov";
    WindowedRecording recording(
        doc, std::make_unique<CaptureRecorder>(plan, lines, doc.counterFrequency), 2 * kSecond,
        3 * kSecond);
    for (int n = 0; n <= 20; ++n) {
        Capture(n);
        if (n == 5 || n == 9) {
            recording.Trigger(n * kSecond);
        }
        recording.Decide(End(), n * kSecond);
    }
    std::string error;
    ASSERT_TRUE(recording.Finish(End(), error)) << error;
    EXPECT_EQ(
        RecordsIn(dir / "joined.kov"),
        (std::vector<std::string>{"r3", "r4", "r5", "r6", "r7", "r8", "r9", "r10", "r11", "r12"}));
}

// A ring that holds its bound lets its oldest records go before --pre has passed (those a known
// window holds are kept all the same), and says so once. The ring here has room for three records
// of two bytes.
TEST_F(WindowedRecordingTest, ARingAtItsBoundLetsItsOldestRecordsGoEarly) {
    CaptureRecorder::Plan plan;
    plan.target = dir / "bounded.kov";
    WindowedRecording recording(
        doc, std::make_unique<CaptureRecorder>(plan, lines, doc.counterFrequency), 100 * kSecond, 0,
        0, 3 * (WindowedRecording::kRecordCost + 2));
    recording.Trigger(2 * kSecond);  // keeps 0 to 2 s
    for (int n = 0; n <= 9; ++n) {
        Capture(n);
    }
    recording.Decide(End(), 0);  // no trigger after 0 s known: all but 0 to 2 s would wait
    EXPECT_EQ(recording.Kept(), 3u);
    EXPECT_EQ(recording.Dropped(), 4u);  // 3 to 6 s
    EXPECT_EQ(InMemory(), 3u);           // 7 to 9 s
    EXPECT_TRUE(recording.TakeOverflow());
    EXPECT_FALSE(recording.TakeOverflow());
    Capture(10);  // three bytes: 7 and 8 s make room for it
    recording.Decide(End(), 0);
    EXPECT_EQ(InMemory(), 2u);
    EXPECT_EQ(recording.Dropped(), 6u);
    EXPECT_FALSE(recording.TakeOverflow());
    std::string error;
    ASSERT_TRUE(recording.Finish(End(), error)) << error;
    EXPECT_EQ(RecordsIn(dir / "bounded.kov"), (std::vector<std::string>{"r0", "r1", "r2"}));
}

}  // namespace
}  // namespace korvane
