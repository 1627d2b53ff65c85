// One capture's life through the session, on simulated ports: time order across the channels,
// the journal's attachment, release of rotated parts, the fallback save, the channel reports.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "AddressSpaceLimit.h"
#include "CaptureFile.h"
#include "CaptureSession.h"
#include "RecordedSoFar.h"
#include "Sanitized.h"
#include "SimulatedChannels.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using test::Bytes;
using test::RecordBytes;

// Waits, without a fixed sleep, until `condition` holds; false after ten seconds.
bool WaitFor(const std::function<bool()>& condition) {
    // The deadline runs on steady_clock, so a change of the system time can neither shorten nor
    // prolong the wait.
    const auto until = std::chrono::steady_clock::now() + 10s;
    // The condition is tested before the clock, so one that already holds succeeds at once. It
    // runs again on every round, which matters for conditions with side effects: callers below
    // deliver a record or poll the session in theirs.
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::yield();
    }
    return true;
}

// The bytes of every record of the capture files, in order, as text.
std::string FileBytes(const std::vector<std::filesystem::path>& files) {
    // The texts are joined in the order of `files`, so a lost, doubled or misplaced record makes
    // the result differ from the text that was delivered.
    std::string bytes;
    for (const auto& file : files) {
        bytes += test::BytesOfCapture(file);
    }
    return bytes;
}

class CaptureSessionTest : public test::SimulatedChannels {
  protected:
    CaptureSessionTest() {
        std::filesystem::remove_all(scratch);
        std::filesystem::create_directories(scratch);
    }
    ~CaptureSessionTest() override {
        session.StopChannels();
        session.EndRecording();
        for (const std::filesystem::path& disk : disks_) {
            (void)::umount2(disk.c_str(), MNT_DETACH);
        }
        std::filesystem::remove_all(scratch);
    }
    // A disk of `size` ("16k", "1m") at `folder`: a tmpfs in a mount namespace of the test
    // thread's own (its capture and recorder threads start from it), gone when the test ends.
    // False where that cannot be had (it needs root).
    [[nodiscard]] bool MountSmallDisk(const std::filesystem::path& folder,
                                      const std::string& size) {
        std::filesystem::create_directories(folder);
        if (::unshare(CLONE_NEWNS) != 0 ||
            ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount("tmpfs", folder.c_str(), "tmpfs", 0, ("size=" + size).c_str()) != 0) {
            return false;
        }
        disks_.push_back(folder);
        return true;
    }
    // Writes `file` until its disk has no room left; false when it cannot be made.
    [[nodiscard]] static bool FillDisk(const std::filesystem::path& file) {
        const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0) {
            return false;
        }
        const std::string block(512, 'f');
        while (::write(fd, block.data(), block.size()) > 0) {
        }
        ::close(fd);
        return true;
    }
    void Deliver(int channel, const std::string& text) {
        endpoint[channel]->DeliverBytes(Bytes(text));
        Settle();
    }
    void Start() {
        ASSERT_FALSE(session.OpenChannels().has_value());
        ASSERT_TRUE(session.StartChannels());
        Settle();
    }
    [[nodiscard]] std::size_t Count() {
        const std::lock_guard lock(doc.documentLock);
        return doc.allRecords.size();
    }

    // The process id and the test's name keep tests apart that run at the same time in several
    // processes.
    const std::filesystem::path scratch =
        std::filesystem::temp_directory_path() /
        ("korvane-session-" + std::to_string(::getpid()) + "-" +
         testing::UnitTest::GetInstance()->current_test_info()->name());
    CaptureSession session{core, doc};

  private:
    std::vector<std::filesystem::path> disks_;
};

// Forces the rare order of two threads: channel 1 reads first but hands its record over last. The
// document must still get "request" before "reply".
TEST_F(CaptureSessionTest, ARecordStampedFirstComesFirstWhenItsThreadHandsItOverLast) {
    Start();
    endpoint[0]->HoldReads();
    endpoint[0]->DeliverBytes(Bytes("request"));
    // Channel 1's thread has stamped its record and is held before handing it over.
    ASSERT_TRUE(endpoint[0]->WaitUntilReadHeld(10s));
    endpoint[1]->DeliverBytes(Bytes("reply"));
    // An idle channel 2 has finished with "reply", so the count of 0 below means that the record
    // is held back, not that it has yet to be read.
    ASSERT_TRUE(endpoint[1]->WaitUntilIdle(10s));
    // Channel 2 handed its later record over: it waits for the earlier one.
    EXPECT_EQ(Count(), 0u);
    endpoint[0]->ReleaseReads();
    Settle();
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RecordBytes(records[0]), Bytes("request"));
    EXPECT_EQ(RecordBytes(records[1]), Bytes("reply"));
    // Equal stamps are allowed, since both reads can fall within one tick of the clock.
    EXPECT_LE(records[0].startTicks, records[1].startTicks);
}

// The counterpart of the test above: holding back applies only while an earlier record may still
// come. A silent channel, or one that is switched off, must not delay the other's records.
TEST_F(CaptureSessionTest, ACapturedRecordOfOneChannelIsNotHeldWhileTheOtherWaits) {
    Start();
    Deliver(1, "alone");
    EXPECT_EQ(Count(), 1u);
    core.enabled[0] = false;  // one channel only: nothing to wait for either
    // The channels are stopped and opened again so that the changed `enabled` is taken up.
    // Reopening keeps the document's records, so the count goes from 1 to 2.
    session.StopChannels();
    ASSERT_FALSE(session.OpenChannels().has_value());
    ASSERT_TRUE(session.StartChannels());
    Deliver(1, "again");
    EXPECT_EQ(Count(), 2u);
}

TEST_F(CaptureSessionTest, ANewCaptureWhoseJournalCannotStartLeavesNoJournalAttached) {
    Start();
    ASSERT_FALSE(session.StartJournal(scratch / "state").has_value());
    Deliver(0, "old");
    // The path is noted now because the session no longer has this recording after ClearCapture.
    const std::filesystem::path oldJournal = session.RecordingFile();
    ASSERT_TRUE(std::filesystem::exists(oldJournal));

    // The next journal's directory cannot be made: a file stands where its parent should be.
    std::ofstream(scratch / "file") << "x";
    // ClearCapture drops the old records and the old journal even though the new journal fails, so
    // "new" is the only record at the end. A file in the way stops root as well, which missing
    // permissions would not.
    const auto problem = session.ClearCapture(scratch / "file" / "state");
    ASSERT_TRUE(problem.has_value());
    EXPECT_NE(problem->find("the capture is only in memory"), std::string::npos) << *problem;
    EXPECT_FALSE(session.IsRecording());
    EXPECT_TRUE(doc.HasJournal(nullptr));  // the old recorder is gone and nothing points at it
    EXPECT_FALSE(std::filesystem::exists(oldJournal));
    Deliver(0, "new");
    const auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(RecordBytes(records[0]), Bytes("new"));
    // With neither a journal nor a saved file, the new record counts as unsaved.
    EXPECT_TRUE(session.HasUnsavedRecords());
}

// File > New several times within one second: each new capture gets a journal of its own while
// the one before still stands (journal names once went by the second alone).
TEST_F(CaptureSessionTest, NewCapturesWithinOneSecondEachGetAJournal) {
    Start();
    ASSERT_FALSE(session.StartJournal(scratch / "state").has_value());
    std::filesystem::path before = session.RecordingFile();
    for (const char* text : {"one", "two", "three"}) {
        SCOPED_TRACE(text);
        const auto problem = session.ClearCapture(scratch / "state");
        EXPECT_FALSE(problem.has_value()) << *problem;
        ASSERT_TRUE(session.IsRecording());
        const std::filesystem::path journal = session.RecordingFile();
        EXPECT_NE(journal, before);
        EXPECT_FALSE(std::filesystem::exists(before));
        Deliver(0, text);
        session.StopChannels();
        session.EndRecording(true);  // left as a run that ended would leave it
        std::mutex lock;
        CKorvaneDoc recovered(lock);
        StoredLineSettings lines;
        CaptureFile::Open(journal, recovered, lines, CaptureFile::Interrupted::Recover);
        ASSERT_EQ(recovered.allRecords.size(), 1u);
        EXPECT_EQ(RecordBytes(*recovered.allRecords[0]), Bytes(text));
        Start();
        ASSERT_FALSE(session.StartJournal(scratch / "state").has_value());
        before = session.RecordingFile();
        std::filesystem::remove(journal);
    }
}

// A state directory full to the last block: File > New discards the old journal first and the
// new capture is recorded. The directory is a tmpfs of 16 KiB in a mount namespace of the test
// thread's own (its capture and recorder threads start from it), which needs root.
TEST_F(CaptureSessionTest, NewCaptureOnAFullStateDiskDiscardsTheOldJournalFirst) {
    const std::filesystem::path state = scratch / "state";
    if (!MountSmallDisk(state, "16k")) {
        GTEST_SKIP() << "no private tmpfs here: needs root";
    }
    Start();
    ASSERT_FALSE(session.StartJournal(state).has_value());
    Deliver(0, "old");
    const std::filesystem::path oldJournal = session.RecordingFile();
    ASSERT_TRUE(FillDisk(state / "filler"));  // whatever room the old journal leaves
    const auto problem = session.ClearCapture(state);
    EXPECT_FALSE(problem.has_value()) << *problem;
    EXPECT_TRUE(session.IsRecording());
    EXPECT_FALSE(std::filesystem::exists(oldJournal));
    Deliver(0, "new");
    const std::filesystem::path journal = session.RecordingFile();
    session.StopChannels();
    session.EndRecording(true);
    std::mutex lock;
    CKorvaneDoc recovered(lock);
    StoredLineSettings lines;
    CaptureFile::Open(journal, recovered, lines, CaptureFile::Interrupted::Recover);
    ASSERT_EQ(recovered.allRecords.size(), 1u);
    EXPECT_EQ(RecordBytes(*recovered.allRecords[0]), Bytes("new"));
}

// EndRecordingIfDone ends the journal only when the ports are closed and nothing is unsaved. The
// test meets these conditions one after the other, then starts a second journal that is left
// behind on purpose.
TEST_F(CaptureSessionTest, AJournalKeepsUnsavedRecordsUntilTheyAreSavedAndThePortsClosed) {
    Start();
    ASSERT_FALSE(session.StartJournal(scratch / "state").has_value());
    Deliver(0, "one");
    const std::filesystem::path journal = session.RecordingFile();
    EXPECT_TRUE(session.HasUnsavedRecords());
    session.StopChannels();  // Close Ports: the records are not saved, the journal stays
    session.EndRecordingIfDone();
    EXPECT_TRUE(session.IsRecording());
    session.MarkSaved(session.SaveTo(scratch / "saved.kov"));
    EXPECT_FALSE(session.HasUnsavedRecords());
    // Both conditions hold now, so the same call that changed nothing before ends the recording
    // and removes the journal's file.
    session.EndRecordingIfDone();
    EXPECT_FALSE(session.IsRecording());
    EXPECT_FALSE(std::filesystem::exists(journal));

    // Open Ports again: the next records are unsaved; a run that ends without saving them leaves
    // the journal, with the whole capture, to be recovered.
    Start();
    // The first journal has ended, so a new one is started. It takes over "one", which is still in
    // the document, and so the recovery below finds two records and not just "two".
    ASSERT_FALSE(session.StartJournal(scratch / "state").has_value());
    Deliver(1, "two");
    const std::filesystem::path second = session.RecordingFile();
    EXPECT_TRUE(session.HasUnsavedRecords());
    session.StopChannels();
    // With true the journal's file stays on disk, where the call to EndRecordingIfDone above
    // removed it.
    session.EndRecording(true);
    EXPECT_TRUE(std::filesystem::exists(second));
    // A mutex cannot be copied, so the document refers to this one; declared first, it outlives
    // the document.
    std::mutex lock;
    CKorvaneDoc recovered(lock);
    StoredLineSettings lines;
    CaptureFile::Open(second, recovered, lines, CaptureFile::Interrupted::Recover);
    ASSERT_EQ(recovered.allRecords.size(), 2u);  // the capture holds both records
    EXPECT_EQ(RecordBytes(*recovered.allRecords[1]), Bytes("two"));
}

// The journal starts when 50 records are already in memory. It must write those first and then go
// on with new ones, giving "0;1;2;" up to "49;after;" with no gap or repeat where the two meet.
TEST_F(CaptureSessionTest, AJournalAttachedToALargeCaptureHoldsItAllInOrder) {
    Start();
    for (int i = 0; i < 50; ++i) {
        // Alternating the channels makes this a check of the order across both, not just within
        // one.
        Deliver(i % 2, std::to_string(i) + ";");
    }
    ASSERT_FALSE(session.StartJournal(scratch / "state").has_value());
    Deliver(0, "after;");
    session.StopChannels();
    const std::filesystem::path journal = session.RecordingFile();
    session.EndRecording(true);
    std::mutex lock;
    CKorvaneDoc recovered(lock);
    StoredLineSettings lines;
    CaptureFile::Open(journal, recovered, lines, CaptureFile::Interrupted::Recover);
    std::string expected;
    for (int i = 0; i < 50; ++i) {
        expected += std::to_string(i) + ";";
    }
    std::string bytes;
    for (const auto& record : recovered.allRecords) {
        const auto data = RecordBytes(*record);
        bytes.append(data.begin(), data.end());
    }
    EXPECT_EQ(bytes, expected + "after;");
}

TEST_F(CaptureSessionTest, RotatedPartsLeaveMemoryWhenNobodyShowsTheRecords) {
    Start();
    CaptureRecorder::Plan plan;
    plan.target = scratch / "long.kov";
    // The 200 texts come to 2290 bytes, several times this limit, so the output is cut into a
    // number of parts.
    plan.rotateBytes = 400;
    session.StartOutput(plan);
    std::string expected;
    for (int i = 0; i < 200; ++i) {
        const std::string text = "record " + std::to_string(i) + "\r\n";
        expected += text;
        // The Poll(false) after each delivery says that nobody shows the records, which lets the
        // session drop those that a completed part holds.
        Deliver(i % 2, text);
        (void)session.Poll(false);
    }
    // Every part but the last is complete; memory holds only what they do not.
    const CaptureRecorder& recorder = *session.Recorder();
    // Parts are completed in their own time, so the test waits for them. The next Poll then
    // releases their records: with 150 completed, at most 50 of the 200 may remain in memory.
    ASSERT_TRUE(WaitFor([&] { return recorder.CompletedRecords() >= 150; }));
    (void)session.Poll(false);
    EXPECT_LE(Count(), 200 - recorder.CompletedRecords());
    session.StopChannels();
    const auto outcome = session.FinishOutput();
    EXPECT_TRUE(outcome.saved);
    EXPECT_GE(outcome.files.size(), 3u);
    // Reading all parts back shows that records dropped from memory are in the files, once each
    // and in order.
    EXPECT_EQ(FileBytes(outcome.files), expected);
}

TEST_F(CaptureSessionTest, WhenRotationFailsTheFallbackHoldsOnlyWhatNoCompletedPartHolds) {
    // The fallback file goes to the Korvane directory under XDG_STATE_HOME. Pointing that into the
    // scratch directory keeps the test out of the user's own state and lets it find the file.
    const std::filesystem::path state = scratch / "state";
    const char* oldState = std::getenv("XDG_STATE_HOME");
    ::setenv("XDG_STATE_HOME", state.c_str(), 1);
    Start();
    const std::filesystem::path output = scratch / "out";
    std::filesystem::create_directories(output);
    CaptureRecorder::Plan plan;
    plan.target = output / "long.kov";
    plan.rotateBytes = 400;
    session.StartOutput(plan);
    std::string expected;
    // The counter lives outside the loop because the deliveries after the move carry on its
    // numbering.
    int i = 0;
    for (; i < 40; ++i) {
        const std::string text = "record " + std::to_string(i) + "\r\n";
        expected += text;
        Deliver(0, text);
        (void)session.Poll(false);
    }
    const CaptureRecorder& recorder = *session.Recorder();
    // At least two parts must be complete before the move, or there would be nothing that the
    // fallback has to leave out.
    ASSERT_TRUE(WaitFor([&] { return recorder.CompletedFiles().size() >= 2; }));
    // The output's directory moves away: the next part cannot be completed there.
    const std::filesystem::path moved = scratch / "moved";
    std::filesystem::rename(output, moved);
    // This condition does work on each round: it delivers one more record, because the failure
    // shows only when the next part is due to be completed at the vanished path.
    ASSERT_TRUE(WaitFor([&] {
        const std::string text = "record " + std::to_string(i++) + "\r\n";
        expected += text;
        Deliver(0, text);
        (void)session.Poll(false);
        return recorder.Problem().has_value();
    }));
    session.StopChannels();
    // The channels have stopped, so the list of parts is final for the comparison; it is taken
    // before FinishOutput ends the output.
    const auto parts = recorder.CompletedFiles();
    const auto outcome = session.FinishOutput();
    if (oldState != nullptr) {
        ::setenv("XDG_STATE_HOME", oldState, 1);
    } else {
        ::unsetenv("XDG_STATE_HOME");
    }
    EXPECT_FALSE(outcome.saved);
    std::vector<std::filesystem::path> files;
    for (const auto& part : parts) {
        // The recorder knows the parts by their old paths, so only their names are used, under the
        // directory they were moved to.
        files.push_back(moved / part.filename());
    }
    std::vector<std::filesystem::path> fallback;
    for (const auto& entry : std::filesystem::directory_iterator(state / "Korvane")) {
        if (entry.path().extension() == ".kov") {
            fallback.push_back(entry.path());
        }
    }
    ASSERT_EQ(fallback.size(), 1u) << outcome.messages.back();
    files.push_back(fallback.front());
    EXPECT_EQ(FileBytes(files), expected);  // every record once, in order
}

// A disk full for a moment: the rotating recording stops, and once there is room again it goes
// back to disk with the part it stopped in and says so; in the end the parts follow one another,
// every record once, and memory holds only what no completed part holds. The disk is a tmpfs of
// 1 MiB in a mount namespace of the test thread's own, which needs root.
TEST_F(CaptureSessionTest, ARotatingRecordingGoesBackToDiskOnceTheDiskHasRoomAgain) {
    const std::filesystem::path output = scratch / "out";
    if (!MountSmallDisk(output, "1m")) {
        GTEST_SKIP() << "no private tmpfs here: needs root";
    }
    Start();
    CaptureRecorder::Plan plan;
    plan.target = output / "long.kov";
    plan.rotateBytes = 400;
    session.StartOutput(plan);
    std::string expected;
    int i = 0;
    auto deliver = [&] {
        const std::string text = "record " + std::to_string(i++) + "\r\n";
        expected += text;
        Deliver(0, text);
        (void)session.Poll(false);
    };
    // Five records at a time, each five given the time to reach the disk, until `done`: memory
    // gathers no more than a few parts, which the disk takes once it has room.
    auto deliverUntil = [&](const std::function<bool()>& done) {
        for (int tries = 0; tries < 1000 && !done(); ++tries) {
            for (int record = 0; record < 5; ++record) {
                deliver();
            }
            const auto until = std::chrono::steady_clock::now() + 200ms;
            while (!done() && std::chrono::steady_clock::now() < until) {
                std::this_thread::yield();
            }
        }
        return done();
    };
    ASSERT_TRUE(deliverUntil([&] { return session.Recorder()->CompletedFiles().size() >= 2; }));
    // The disk fills up: the recording stops, the capture goes on in memory.
    const std::filesystem::path filler = output / "filler";
    ASSERT_TRUE(FillDisk(filler));
    ASSERT_TRUE(deliverUntil([&] { return session.RecordingProblem().has_value(); }));
    EXPECT_FALSE(session.TakeResumption().has_value());
    const std::size_t stoppedAfter = session.Recorder()->CompletedFiles().size();
    for (int more = 0; more < 20; ++more) {
        deliver();
    }
    // Room again: the recording goes on where it stopped.
    std::filesystem::remove(filler);
    std::optional<std::string> resumed;
    ASSERT_TRUE(WaitFor([&] {
        (void)session.Poll(false);
        resumed = session.TakeResumption();
        return resumed.has_value();
    }));
    // With the part it stopped in, the one after those completed before.
    ASSERT_LT(stoppedAfter, 9u);
    EXPECT_EQ(*resumed, "Recording to disk resumed: the capture goes on in " + output.string() +
                            "/long-0000" + std::to_string(stoppedAfter + 1) + ".kov.");
    EXPECT_FALSE(session.RecordingProblem().has_value());
    for (int more = 0; more < 40; ++more) {
        deliver();
    }
    // Completed parts leave memory again.
    ASSERT_TRUE(WaitFor([&] {
        (void)session.Poll(false);
        return Count() < 20;
    })) << Count()
        << " " << session.RecordingProblem().value_or("-");
    session.StopChannels();
    const auto outcome = session.FinishOutput();
    EXPECT_TRUE(outcome.saved) << outcome.messages.back();
    ASSERT_GE(outcome.files.size(), 4u);
    for (std::size_t part = 0; part < outcome.files.size(); ++part) {
        EXPECT_EQ(outcome.files[part], CaptureRecorder::PartName(plan.target, part + 1));
    }
    EXPECT_EQ(FileBytes(outcome.files), expected);  // every record once, in order
    EXPECT_EQ(outcome.messages.back(), std::to_string(i) + " records saved to " +
                                           outcome.files.front().string() + " ... " +
                                           outcome.files.back().string() + " (" +
                                           std::to_string(outcome.files.size()) + " files)");
    for (const auto& entry : std::filesystem::directory_iterator(output)) {
        EXPECT_EQ(entry.path().extension(), ".kov") << entry.path();  // no partial is left
    }
}

// The window's parts on a disk full for a moment: what no completed part holds is unsaved (the
// window asks before it goes) and the sentence asks to save it; once the disk has room, the
// parts take it all again. Memory keeps every record (the window shows the whole capture), and
// the completed parts hold every record once, in order. A tmpfs of 1 MiB, as above.
TEST_F(CaptureSessionTest, WindowPartsOnAFullDiskAreUnsavedUntilTheDiskHasRoomAgain) {
    const std::filesystem::path folder = scratch / "parts";
    if (!MountSmallDisk(folder, "1m")) {
        GTEST_SKIP() << "no private tmpfs here: needs root";
    }
    Start();
    RotationSettings rotation;
    rotation.megabytes = 1;
    ASSERT_FALSE(session.StartParts(folder, rotation).has_value());
    EXPECT_TRUE(session.IsRecordingParts());
    std::string expected;
    for (int i = 0; i < 3; ++i) {
        expected += "before " + std::to_string(i) + "\r\n";
        Deliver(0, "before " + std::to_string(i) + "\r\n");
    }
    EXPECT_FALSE(session.HasUnsavedRecords());
    const std::filesystem::path filler = folder / "filler";
    ASSERT_TRUE(FillDisk(filler));
    int i = 0;
    ASSERT_TRUE(WaitFor([&] {
        const std::string text = "during " + std::to_string(i++) + "\r\n";
        expected += text;
        Deliver(0, text);
        (void)session.Poll(false);
        return session.RecordingProblem().has_value();
    }));
    EXPECT_TRUE(session.RecordingProblem()->ends_with("the capture is only in memory. Save it."))
        << *session.RecordingProblem();
    EXPECT_TRUE(session.HasUnsavedRecords());
    std::filesystem::remove(filler);
    ASSERT_TRUE(WaitFor([&] {
        (void)session.Poll(false);
        return session.TakeResumption().has_value();
    }));
    EXPECT_FALSE(session.HasUnsavedRecords());
    expected += "after\r\n";
    Deliver(1, "after\r\n");
    session.StopChannels();
    session.EndRecording();  // the part being recorded is completed
    EXPECT_FALSE(session.HasUnsavedRecords());
    std::vector<std::filesystem::path> parts;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        EXPECT_EQ(entry.path().extension(), ".kov") << entry.path();  // no partial is left
        parts.push_back(entry.path());
    }
    std::sort(parts.begin(), parts.end());
    EXPECT_EQ(FileBytes(parts), expected);
    EXPECT_EQ(Count(), static_cast<std::size_t>(3 + i + 1));  // nothing left memory
}

TEST_F(CaptureSessionTest, ChannelReportsSayTheSameThingsForBothPrograms) {
    Start();
    endpoint[0]->FailWaits("device removed");
    // The capture thread notices the failure in its own time, so the test waits for the device's
    // state before it polls for the report.
    ASSERT_TRUE(WaitFor([&] { return core.Device(0).WaitingForDevice(); }));
    auto reports = session.Poll(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].text, "Port lost on channel 1 (COM1, " + names[0] +
                                   "): device removed. Waiting for the device to come back.");
    // The window's status line: what happened and why first, where last.
    EXPECT_EQ(
        reports[0].notice,
        "Port lost on channel 1: device removed. Waiting for the device to come back. (COM1, " +
            names[0] + ")");
    EXPECT_TRUE(session.Poll(true).empty());  // told once
    // The simulated device opens again at the next try: the channel captures on.
    std::vector<CaptureSession::ChannelReport> back;
    ASSERT_TRUE(WaitFor([&] {
        // A report is handed out once, so the result is kept in `back`; another Poll after the
        // wait would come up empty.
        back = session.Poll(true);
        return !back.empty();
    }));
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].text, "Port back on channel 1 (COM1, " + names[0] + "): capturing again.");
    EXPECT_EQ(back[0].notice, "Port back on channel 1: capturing again. (COM1, " + names[0] + ")");

    // Without resuming, the same failure ends the capture instead of waiting for the device, and
    // the report ends differently.
    core.Device(1).resumeLostPort = false;
    endpoint[1]->FailWaits("device removed");
    ASSERT_TRUE(WaitFor([&] { return core.Device(1).CaptureEnded(); }));
    reports = session.Poll(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, CaptureSession::ChannelReport::Kind::Lost);
    EXPECT_EQ(reports[0].text, "Port lost on channel 2 (COM2, " + names[1] +
                                   "): device removed. Capture stopped on this channel.");
    EXPECT_EQ(reports[0].notice,
              "Port lost on channel 2: device removed. Capture stopped on this channel. (COM2, " +
                  names[1] + ")");
    // The lost port is closed by now, although StopChannels has not been called.
    EXPECT_FALSE(core.Device(1).IsOpen());
}

// Both ports lost at the same moment, between one Poll and the next, and not waited for: the
// capture counts as going on until a Poll has told both losses, so that a program that stops
// once nothing captures has said each of them first.
TEST_F(CaptureSessionTest, ChannelsThatEndedCountUntilTheirEndIsTold) {
    core.Device(0).resumeLostPort = false;
    core.Device(1).resumeLostPort = false;
    Start();
    EXPECT_TRUE(session.Poll(true).empty());
    endpoint[0]->FailWaits("device removed");
    endpoint[1]->FailWaits("device removed");
    ASSERT_TRUE(
        WaitFor([&] { return core.Device(0).CaptureEnded() && core.Device(1).CaptureEnded(); }));
    EXPECT_TRUE(session.AnyCapturing());  // what ended is not told yet
    const auto reports = session.Poll(true);
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_EQ(reports[0].text, "Port lost on channel 1 (COM1, " + names[0] +
                                   "): device removed. Capture stopped on this channel.");
    EXPECT_EQ(reports[1].text, "Port lost on channel 2 (COM2, " + names[1] +
                                   "): device removed. Capture stopped on this channel.");
    EXPECT_FALSE(session.AnyCapturing());
    EXPECT_TRUE(session.Poll(true).empty());
}

TEST_F(CaptureSessionTest, AChannelThatCannotStoreARecordStopsAndTheRestGoesOn) {
    Start();
    Deliver(0, "kept");
    // The failure is armed before the delivery, so that the read of "lost" is the one that fails.
    endpoint[0]->FailNextRead();
    endpoint[0]->DeliverBytes(Bytes("lost"));
    ASSERT_TRUE(WaitFor([&] { return core.Device(0).CaptureEnded(); }));
    const auto reports = session.Poll(true);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].kind, CaptureSession::ChannelReport::Kind::Failed);
    EXPECT_EQ(reports[0].text, "Capture stopped on channel 1 (COM1, " + names[0] +
                                   "): out of memory. What was captured is kept.");
    // The stopped channel must not hold back the other: if the time order still waited for channel
    // 1, "other" would never reach the document.
    Deliver(1, "other");
    const auto records = Records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(RecordBytes(records[0]), Bytes("kept"));
    EXPECT_EQ(RecordBytes(records[1]), Bytes("other"));
    EXPECT_TRUE(session.AnyCapturing());
}

// Memory that runs out while both channels capture into a journal, as in the window: each channel
// stops by itself, and Close Ports and the end of the session go on without an abort (the record
// that could not be stored, still on its way into the capture, once made them throw). Run in a
// child process whose address space is limited to what it has and 64 MiB more.
TEST_F(CaptureSessionTest, MemoryRunningOutWhileCapturingIsNeverAnAbort) {
    if (test::kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        if (!test::LimitAddressSpace(64L << 20) ||
            session.StartJournal(scratch / "state").has_value() || session.OpenChannels() ||
            !session.StartChannels()) {
            ::_exit(2);
        }
        const std::vector<std::uint8_t> chunk(4096, 'x');
        const auto until = std::chrono::steady_clock::now() + 60s;
        while (!(core.Device(0).CaptureEnded() && core.Device(1).CaptureEnded()) &&
               std::chrono::steady_clock::now() < until) {
            for (int channel = 0; channel < 2; ++channel) {
                try {
                    endpoint[channel]->DeliverBytes(chunk);
                } catch (const std::bad_alloc&) {
                }
                (void)endpoint[channel]->WaitUntilIdle(100ms);
            }
        }
        const bool stopped = core.Device(0).CaptureEnded() && core.Device(1).CaptureEnded();
        session.StopChannels();  // Close Ports
        session.EndRecording(true);
        ::_exit(stopped ? 0 : 3);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "killed by signal " + std::to_string(WTERMSIG(status))
                                : "exit " + std::to_string(WEXITSTATUS(status)));
}

}  // namespace
}  // namespace korvane
