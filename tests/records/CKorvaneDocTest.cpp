/*
 * Exercises a document that files captured records in allRecords and queues their store numbers in
 * transientRecords until the display takes them. AddCapturedRecord feeds both lists and an
 * attached journal, DeleteContents empties both, and ReleaseOldest drops old records from the
 * front. Elapsed times are measured from the first record since the last clear. The threaded tests
 * check the locking: clearing waits for the application lock before it takes documentLock, and a
 * save leaves documentLock free while it writes.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <thread>

#include "CKorvaneDoc.h"
#include "CaptureFileReader.h"
#include "CaptureFileWriter.h"
#include "FakeTickCounter.h"
#include "FileImage.h"
#include "RecordJournal.h"
#include "ScopedTickCounter.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"
#include "ThreadState.h"

namespace korvane {
namespace {

using test::MakeRecord;

class CKorvaneDocTest : public testing::Test {
  protected:
    // Member order matters: the fake counter has to be in place before doc is built, and
    // applicationLock has to exist before doc is given a reference to it. Destruction runs the
    // other way round.
    test::FakeTickCounter counter{0, 3'579'545};
    ScopedTickCounter scoped{counter};
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
};

TEST_F(CKorvaneDocTest, NewDocumentTakesThisMachinesFrequency) {
    EXPECT_EQ(doc.counterFrequency, 3'579'545);
    // Gives OnNewDocument something to undo: a frequency that is not the counter's, and a record.
    doc.counterFrequency = 10;
    doc.AddCapturedRecord(MakeRecord(1, 1));
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(doc.counterFrequency, 3'579'545);
    EXPECT_TRUE(doc.allRecords.empty());
}

TEST_F(CKorvaneDocTest, ElapsedTicksCountFromTheOldestRecord) {
    const auto probe = MakeRecord(1, 1, {}, 500);
    std::int64_t ticks = -1;
    // Without a record there is no origin to count from: the call returns false, yet still
    // overwrites the -1 with 0.
    EXPECT_FALSE(doc.GetElapsedTicks(*probe, ticks));
    EXPECT_EQ(ticks, 0);

    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 200));
    doc.AddCapturedRecord(MakeRecord(2, 1, {}, 350));
    EXPECT_TRUE(doc.GetElapsedTicks(*doc.allRecords[0], ticks));
    EXPECT_EQ(ticks, 0);
    EXPECT_TRUE(doc.GetElapsedTicks(*doc.allRecords[1], ticks));
    EXPECT_EQ(ticks, 150);
    // The probe was never added to the document. Only its own ticks and the origin count: 500 -
    // 200 = 300.
    EXPECT_TRUE(doc.GetElapsedTicks(*probe, ticks));
    EXPECT_EQ(ticks, 300);
}

TEST_F(CKorvaneDocTest, ElapsedTicksOfExtremeTimesSaturate) {
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 7'200'000'000'000));
    std::int64_t ticks = 0;
    // The plain difference, kMin + 5 - 7'200'000'000'000, lies below what 64 bits hold, and signed
    // overflow is undefined in C++. The result has to stop at kMin.
    EXPECT_TRUE(doc.GetElapsedTicks(*MakeRecord(1, 1, {}, kMin + 5), ticks));
    EXPECT_EQ(ticks, kMin);
    // Clearing also drops the origin, so that the next record, at -10, becomes the new one. The
    // difference is then kMax + 10, past the other end of the range.
    doc.DeleteContents();
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, -10));
    EXPECT_TRUE(doc.GetElapsedTicks(*MakeRecord(1, 1, {}, kMax), ticks));
    EXPECT_EQ(ticks, kMax);
}

TEST_F(CKorvaneDocTest, CapturedRecordsEnterBothListsInOrderAndClearingEmptiesBoth) {
    for (int i = 0; i < 5; ++i) {
        doc.AddCapturedRecord(MakeRecord(i, 1));
    }
    doc.transientRecords.pop_front();  // the display took the first one
    ASSERT_EQ(doc.allRecords.size(), 5u);
    ASSERT_EQ(doc.transientRecords.size(), 4u);
    // The queue holds the records' numbers in the store: the second to the fifth.
    EXPECT_EQ(doc.transientRecords.front(), doc.allRecords.Store().First() + 1);
    EXPECT_EQ(doc.transientRecords.back(), doc.allRecords.Store().First() + 4);
    EXPECT_EQ(doc.allRecords.Store().StartTicks(doc.transientRecords.back()),
              doc.allRecords[4]->startTicks);
    doc.DeleteContents();
    EXPECT_TRUE(doc.allRecords.empty());
    EXPECT_TRUE(doc.transientRecords.empty());
}

TEST_F(CKorvaneDocTest, ClearingTakesTheApplicationLockFirst) {
    std::unique_lock held(applicationLock);
    std::atomic<bool> cleared{false};
    // Zero means that the thread has not yet told its id; the wait below tests for that before it
    // looks at what the thread is doing.
    std::atomic<pid_t> clearer{0};
    // Until the join the checks are EXPECT: a failing ASSERT would return with the thread still
    // joinable, and its destructor would then end the process.
    std::thread clearing([&] {
        clearer = test::ThreadId();
        doc.DeleteContents();
        cleared = true;
    });
    // Clearing sleeps waiting for the application lock.
    EXPECT_TRUE(test::WaitUntil(
        [&] { return clearer != 0 && test::WaitsForMutex(clearer, applicationLock); }));
    EXPECT_FALSE(cleared.load());
    // While clearing waits for the application lock, documentLock is still free.
    EXPECT_TRUE(doc.documentLock.try_lock());
    // Given back before the application lock, so that clearing finds both free once it goes on;
    // otherwise the join could wait forever.
    doc.documentLock.unlock();
    held.unlock();
    clearing.join();
    EXPECT_TRUE(cleared.load());
}

TEST_F(CKorvaneDocTest, RecordsCapturedDuringClearsNeverLandInAHalfEmptiedList) {
    constexpr int kRecords = 20000;
    std::atomic<bool> done{false};
    std::thread capture([&] {
        for (int i = 0; i < kRecords; ++i) {
            // The ticks are the loop index, so a record lost or out of order shows up as a step
            // other than 1.
            doc.AddCapturedRecord(MakeRecord(1, 1, {}, i));
        }
        done = true;
    });
    while (!done) {
        doc.DeleteContents();
        std::this_thread::yield();
    }
    capture.join();
    const std::lock_guard lock(doc.documentLock);
    // Nothing takes records from the queue in this test, so the two lists must match in length
    // however the clears fell between the additions.
    ASSERT_EQ(doc.transientRecords.size(), doc.allRecords.size());
    // The last clear may come after the last record, which leaves both lists empty.
    if (!doc.allRecords.empty()) {
        ASSERT_EQ(doc.transientRecords.front(), doc.allRecords.Store().First());
    }
    for (std::size_t i = 0; i < doc.allRecords.size(); ++i) {
        if (i > 0) {
            // A clear removes all that is there at that moment, so what remains is one unbroken
            // run of ticks.
            ASSERT_EQ(doc.allRecords[i]->startTicks, doc.allRecords[i - 1]->startTicks + 1);
        }
    }
}

// Line settings whose first read happens while the save writes; a capture thread hands a record
// over right then, which it can do only if the save does not hold documentLock.
class CapturingDuringSave final : public LineSettingsAccess {
  public:
    explicit CapturingDuringSave(CKorvaneDoc& doc) : doc_(doc) {}
    [[nodiscard]] LineSettings GetLineSettings(int channel) const override {
        // Acts once, at the first read of channel 0, so that exactly one record is added however
        // often the settings are read. The flags are mutable because this method is const.
        if (channel == 0 && !tried_) {
            tried_ = true;
            lockFreeDuringSave_ = doc_.documentLock.try_lock();
            if (lockFreeDuringSave_) {
                // The lock was taken only as a probe. It has to be released before
                // AddCapturedRecord, which is called without it and would otherwise wait for this
                // same thread.
                doc_.documentLock.unlock();
                doc_.AddCapturedRecord(MakeRecord(2, 1, {}, 99));
            }
        }
        return {};
    }
    void SetLineSettings(int, const LineSettings&) override {}

    mutable bool tried_ = false;
    mutable bool lockFreeDuringSave_ = false;

  private:
    CKorvaneDoc& doc_;
};

TEST_F(CKorvaneDocTest, ASaveLeavesCaptureThreadsFreeAndWritesTheRecordsHeldAsItBegan) {
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 1));
    CapturingDuringSave lines(doc);
    test::MemorySink sink;
    // The count returned is of records written: one, although the document holds two by the time
    // the save ends. The late record has port 2, so port 1 in the file read back identifies the
    // earlier one.
    EXPECT_EQ(CaptureFileWriter::Write(doc, lines, sink), 1u);
    EXPECT_TRUE(lines.lockFreeDuringSave_);
    EXPECT_EQ(doc.allRecords.size(), 2u);

    std::mutex otherLock;
    CKorvaneDoc saved(otherLock);
    StoredLineSettings savedLines;
    CaptureFileReader::Read(sink.bytes, saved, savedLines);
    ASSERT_EQ(saved.allRecords.size(), 1u);
    EXPECT_EQ(saved.allRecords[0]->port, 1);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Remembers the ticks of every record handed to it.
class TicksJournal final : public RecordJournal {
  public:
    void TakeBacklog(RecordSnapshot backlog) override {
        // The backlog is a half-open range of store numbers: end is one past the last record, and
        // first equal to end means none.
        for (std::uint64_t number = backlog.first; number != backlog.end; ++number) {
            ticks.push_back(backlog.store->StartTicks(number));
        }
    }
    void Append(const CKovBloc& record) override { ticks.push_back(record.startTicks); }
    std::vector<std::int64_t> ticks;
};

TEST_F(CKorvaneDocTest, JournalGetsEveryRecordOnceInDocumentOrder) {
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 10));
    TicksJournal first;
    EXPECT_EQ(doc.AttachJournal(&first), nullptr);
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 20));
    TicksJournal second;
    // Attaching hands the new journal the records already held, here 10 and 20, and returns the
    // one it replaces. From then on only the new one is fed, so first stops at 20.
    EXPECT_EQ(doc.AttachJournal(&second), &first);
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 30));
    // Null detaches. The document outlives the local journals, so it must not keep a pointer to
    // one; the record at 40 reaches neither.
    EXPECT_EQ(doc.AttachJournal(nullptr), &second);
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 40));
    EXPECT_EQ(first.ticks, (std::vector<std::int64_t>{10, 20}));
    EXPECT_EQ(second.ticks, (std::vector<std::int64_t>{10, 20, 30}));
}

TEST_F(CKorvaneDocTest, ReleasedRecordsKeepTheTimeOriginAndSpareWaitingOnes) {
    for (std::int64_t ticks : {100, 150, 200, 250}) {
        doc.AddCapturedRecord(MakeRecord(1, 1, {}, ticks));
    }
    {
        const std::lock_guard lock(doc.documentLock);
        // Leaves 200 and 250 waiting. Their queue entries are numbers in the store, so those
        // records must stay there until the display has taken them.
        doc.transientRecords.DropFront(2);  // the display took two
    }
    doc.ReleaseOldest(10);  // only the two the display has taken can go
    ASSERT_EQ(doc.allRecords.size(), 2u);
    EXPECT_EQ(doc.allRecords.front()->startTicks, 200);
    std::int64_t ticks = 0;
    EXPECT_TRUE(doc.GetElapsedTicks(*doc.allRecords.front(), ticks));
    EXPECT_EQ(ticks, 100);  // still counted from the first record ever captured
    doc.DeleteContents();
    doc.AddCapturedRecord(MakeRecord(1, 1, {}, 500));
    EXPECT_TRUE(doc.GetElapsedTicks(*doc.allRecords.front(), ticks));
    EXPECT_EQ(ticks, 0);
}

}  // namespace
}  // namespace korvane
