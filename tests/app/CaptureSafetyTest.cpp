// The window never drops a capture silently: save questions, captures kept on disk while they
// are not saved, recovery after a crash, live records never mixed into a loaded capture.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTimer>
#include <chrono>
#include <fstream>
#include <thread>

#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CaptureRecorder.h"
#include "CaptureRecovery.h"
#include "CommandsFixture.h"
#include "RecordingDirectory.h"
#include "RowCells.h"
#include "StatusPane.h"
#include "StoredLineSettings.h"

namespace korvane {
namespace {

using Answer = UserPrompts::Answer;
using namespace std::chrono_literals;

class CaptureSafety : public Commands {
  protected:
    [[nodiscard]] std::size_t Records() {
        const std::lock_guard lock(app.Document().documentLock);
        return app.Document().allRecords.size();
    }
    [[nodiscard]] std::size_t RecordingFiles() const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(recordings.path()), {}));
    }
    // A capture of `count` records saved to `name` in the scratch directory.
    QString SavedFile(const std::string& name, int count) {
        Capture(count);
        const QString path = QString::fromStdString((scratch / name).string());
        EXPECT_TRUE(app.SaveDocument(path));
        EXPECT_TRUE(app.NewDocument());
        return path;
    }
    // A recording left behind by a run that did not end: `count` records.
    std::filesystem::path AbandonedRecording(int count) {
        StoredLineSettings lines;
        CaptureRecorder::Plan plan;
        plan.target = recordings / "capture-20261216-100000-1.kov.partial";
        plan.journal = true;
        std::mutex lock;
        CKorvaneDoc doc(lock);
        CaptureRecorder recorder(plan, lines, doc.counterFrequency);
        (void)doc.AttachJournal(&recorder);
        for (int i = 0; i < count; ++i) {
            doc.AddCapturedRecord(test::MakeRecord(1, event::kRxChar, test::Bytes("r"), i));
        }
        (void)doc.AttachJournal(nullptr);
        std::string error;
        (void)recorder.Finish(error);  // a journal is never completed: this only writes
        recorder.Leave();
        return plan.target;
    }

    test::TempDir scratch;
};

TEST_F(CaptureSafety, NewOpenAndExitAskBeforeDroppingUnsavedRecords) {
    const QString other = SavedFile("other.kov", 5);
    CMainFrame frame(app);
    const QString target = QString::fromStdString((scratch / "asked.kov").string());
    app.askSavePath = [&] { return target; };
    const std::vector<std::pair<std::string, std::function<bool()>>> commands = {
        {"New", [&] { return app.NewDocument(); }},
        {"Open", [&] { return app.OpenDocument(other); }},
        {"Exit", [&] { return frame.close(); }},
    };
    for (const auto& [name, command] : commands) {
        SCOPED_TRACE(name);
        for (const Answer answer : {Answer::Cancel, Answer::No, Answer::Yes}) {
            frame.show();
            prompts.choices = {Answer::No};  // drops what the previous round left
            ASSERT_TRUE(app.NewDocument());
            std::filesystem::remove(target.toStdString());
            Capture(3);
            prompts.asked.clear();
            prompts.choices = {answer};
            const bool done = command();
            ASSERT_EQ(prompts.asked.size(), 1u);
            EXPECT_EQ(prompts.asked[0], "Save changes to Untitled?");
            EXPECT_EQ(done, answer != Answer::Cancel);
            if (answer == Answer::Cancel) {
                EXPECT_EQ(Records(), 3u);
                EXPECT_TRUE(app.HasUnsavedRecords());
            }
            EXPECT_EQ(std::filesystem::exists(target.toStdString()), answer == Answer::Yes);
        }
    }
    // A capture loaded from a file and not added to asks nothing.
    prompts.asked.clear();
    ASSERT_TRUE(app.OpenDocument(other));
    EXPECT_TRUE(app.NewDocument());
    EXPECT_TRUE(prompts.asked.empty());
}

TEST_F(CaptureSafety, LiveRecordsNeverGoIntoALoadedCapture) {
    const QString file = SavedFile("loaded.kov", 4);
    ASSERT_TRUE(app.OpenDocument(file));
    ASSERT_TRUE(app.OnOpenPorts());
    EXPECT_TRUE(prompts.asked.empty());  // nothing unsaved: no question
    EXPECT_EQ(app.Title(), "Untitled - Korvane");
    EXPECT_EQ(Records(), 0u);

    // Open while capturing asks to close the ports first; No changes nothing.
    Capture(2);
    prompts.answers = {false};
    EXPECT_FALSE(app.OpenDocument(file));
    EXPECT_TRUE(app.AnyPortOpen());
    EXPECT_EQ(Records(), 2u);
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_EQ(prompts.asked[0],
              "The ports are open and capturing.\n\nDo you want to close them and open another "
              "capture?");
    prompts.answers = {true};
    prompts.choices = {Answer::No};
    EXPECT_TRUE(app.OpenDocument(file));
    EXPECT_FALSE(app.AnyPortOpen());
    EXPECT_EQ(Records(), 4u);

    // Without a window a capture with unsaved records is never replaced.
    const std::filesystem::path left = AbandonedRecording(2);
    ASSERT_TRUE(app.RecoverCapture(QString::fromStdString(left.string()), true));
    app.SetInteractive(false);
    EXPECT_FALSE(app.OnOpenPorts());
    EXPECT_FALSE(app.AnyPortOpen());
    EXPECT_EQ(Records(), 2u);
}

TEST_F(CaptureSafety, UnsavedCaptureIsOnDiskUntilSavedOrDropped) {
    ASSERT_TRUE(app.OnOpenPorts());
    const std::filesystem::path recording = app.RecordingFile();
    EXPECT_EQ(recording.parent_path(), recordings.path());
    Capture(3);
    std::uint64_t onDisk = 0;
    for (int i = 0; i < 200 && onDisk < 3; ++i) {
        std::this_thread::sleep_for(10ms);
        onDisk = CaptureRecovery(recording).CompleteRecords();
    }
    EXPECT_GE(onDisk, 3u);
    app.OnClosePorts();
    EXPECT_TRUE(std::filesystem::exists(recording));  // still not saved
    ASSERT_TRUE(app.SaveDocument(QString::fromStdString((scratch / "s.kov").string())));
    EXPECT_EQ(RecordingFiles(), 0u);

    ASSERT_TRUE(app.OnOpenPorts());  // the saved capture goes on, recorded again
    EXPECT_EQ(RecordingFiles(), 1u);
    prompts.choices = {Answer::No};
    app.EndSession();
    EXPECT_EQ(RecordingFiles(), 0u);
}

TEST_F(CaptureSafety, CrashLeftoverIsOfferedOnceRecoveredOrDiscarded) {
    const std::filesystem::path left = AbandonedRecording(3);
    prompts.answers = {true};
    app.OfferRecovery();
    ASSERT_EQ(prompts.asked.size(), 1u);
    EXPECT_NE(prompts.asked[0].indexOf("did not end cleanly"), -1);
    EXPECT_NE(prompts.asked[0].indexOf("3 records"), -1);
    EXPECT_EQ(Records(), 3u);
    EXPECT_EQ(app.Title(), "Untitled - Korvane");
    EXPECT_TRUE(app.HasUnsavedRecords());
    EXPECT_FALSE(std::filesystem::exists(left));
    EXPECT_EQ(RecordingFiles(), 1u);  // the recovered capture is kept on disk again
    app.OfferRecovery();
    EXPECT_EQ(prompts.asked.size(), 1u);  // once

    prompts.choices = {Answer::No};
    ASSERT_TRUE(app.NewDocument());
    const std::filesystem::path again = AbandonedRecording(2);
    prompts.answers = {false};
    app.OfferRecovery();
    EXPECT_FALSE(std::filesystem::exists(again));
    EXPECT_EQ(Records(), 0u);
}

TEST_F(CaptureSafety, RecordingThatCannotBeKeptIsShownInTheStatusBar) {
    app.recordingDirectory = "/dev/null/korvane";
    CMainFrame frame(app);
    EXPECT_FALSE(frame.RecordingPane()->isVisibleTo(&frame));
    ASSERT_TRUE(app.OnOpenPorts());
    EXPECT_TRUE(frame.RecordingPane()->isVisibleTo(&frame));
    EXPECT_NE(frame.RecordingPane()->FullText().indexOf("only in memory"), -1);
    EXPECT_TRUE(app.AnyPortOpen());  // the capture goes on
}

TEST_F(CaptureSafety, NewWhileCapturingWhenTheNextRecordingCannotStartKeepsCapturing) {
    CMainFrame frame(app);
    ASSERT_TRUE(app.OnOpenPorts());
    endpoints[0]->DeliverBytes(test::Bytes("before"));
    ASSERT_TRUE(WaitFor([&] { return Records() == 1; }));
    const std::filesystem::path first = app.RecordingFile();
    ASSERT_FALSE(first.empty());
    // The state directory cannot be made any more: New's recording cannot start.
    app.recordingDirectory = "/dev/null/korvane";
    prompts.choices = {Answer::No};
    ASSERT_TRUE(app.NewDocument());
    EXPECT_TRUE(app.Document().HasJournal(nullptr));  // nothing points at the recorder that went
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_NE(frame.RecordingPane()->FullText().indexOf("only in memory"), -1);
    // The next records are captured, into memory only.
    endpoints[0]->DeliverBytes(test::Bytes("after"));
    endpoints[1]->DeliverBytes(test::Bytes("other"));
    ASSERT_TRUE(WaitFor([&] { return Records() == 2; }));
    EXPECT_TRUE(app.AnyPortOpen());
}

TEST_F(CaptureSafety, RunWithoutAWindowLeavesItsUnsavedCaptureToBeRecovered) {
    {
        CKorvaneApp automation(profile, prompts);
        automation.ReadProfile();
        automation.recordingDirectory = recordings.path();
        automation.SetInteractive(false);
        ASSERT_TRUE(automation.OnOpenPorts());
        automation.Document().AddCapturedRecord(test::MakeRecord(1, event::kRxChar));
        automation.ClosePorts();
    }
    EXPECT_EQ(RecordingDirectory::Abandoned(recordings.path()).size(), 1u);
}

// The copy a mail attaches has a name no mail client can read more into, and outlives the run
// (the mail may go later); the next start removes copies older than an hour.
TEST_F(CaptureSafety, MailAttachmentHasASafeNameAndStaysUntilALaterStart) {
    app.attachmentDirectory = scratch / "attachments";
    Capture(2);
    const std::filesystem::path saved = scratch / "a\"b, c@d.kov";
    ASSERT_TRUE(app.SaveDocument(QString::fromStdString(saved.string())));
    const QString copy = app.PrepareAttachment();
    ASSERT_FALSE(copy.isEmpty());
    const std::filesystem::path path = copy.toStdString();
    EXPECT_EQ(path.filename(), "a_b__c_d.kov");
    EXPECT_EQ(path.parent_path().parent_path(), scratch / "attachments");
    EXPECT_EQ(test::ReadFile(path), test::ReadFile(saved));

    app.RemoveOldAttachments();
    EXPECT_TRUE(std::filesystem::exists(path));  // made just now: perhaps not sent yet
    std::filesystem::last_write_time(
        path.parent_path(), std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    app.RemoveOldAttachments();
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Recent files: an "&" in a name is shown as it is; a file that is gone leaves the list; the
// profile keeps no empty entries.
TEST_F(CaptureSafety, RecentFilesShowAmpersandsAndDropFilesThatAreGone) {
    Capture(1);
    const QString rd = QString::fromStdString((scratch / "R&D.kov").string());
    ASSERT_TRUE(app.SaveDocument(rd));
    CMainFrame frame(app);
    QStringList texts;
    for (QAction* action : frame.menuBar()->actions().at(0)->menu()->actions()) {
        texts << action->text();
    }
    EXPECT_TRUE(texts.contains("&1 " + QString(rd).replace("&", "&&")))
        << texts.join('|').toStdString();
    EXPECT_EQ(profile.entries.count("Recent File List/File2"), 0u);  // no empty entries

    std::filesystem::remove(rd.toStdString());
    for (QAction* action : frame.menuBar()->actions().at(0)->menu()->actions()) {
        if (action->text().startsWith("&1 ")) {
            action->trigger();
            break;
        }
    }
    EXPECT_TRUE(app.RecentFiles().isEmpty());
    EXPECT_EQ(profile.entries.count("Recent File List/File1"), 0u);
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// Send without a mail program that takes the mail says so, and where the copy is.
TEST_F(CaptureSafety, SendWithoutAMailProgramSaysSo) {
    app.attachmentDirectory = scratch / "attachments";
    const auto bin = scratch / "bin";
    std::filesystem::create_directories(bin);
    {
        std::ofstream script(bin / "xdg-email");
        script << "#!/bin/sh\nexit 3\n";
    }
    std::filesystem::permissions(bin / "xdg-email", std::filesystem::perms::owner_all);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", QByteArray::fromStdString(bin.string()) + ":" + path);
    CMainFrame frame(app);
    frame.UpdateCommandStates();
    ASSERT_TRUE(frame.Action(57612)->isEnabled());  // Send...
    frame.Action(57612)->trigger();
    (void)WaitFor([&] { return !prompts.told.empty(); });
    qputenv("PATH", path);
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(prompts.told[0].startsWith(
        "No mail program could take the capture (xdg-email ended with status 3).\nThe copy to "
        "attach is " +
        QString::fromStdString((scratch / "attachments").string())))
        << prompts.told[0].toStdString();
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// A large file is read on a thread of its own: the window's events go on meanwhile (a timer
// fires), the list shows the file's first screenful at once, the commands that would change the
// capture are disabled, Cancel leaves the capture (and the list) as it was, and a reading left to
// finish shows the file.
TEST_F(CaptureSafety, LargeFileIsReadWhileTheWindowGoesOnAndCancelKeepsTheCapture) {
    CMainFrame frame(app);
    test::TempDir dir;
    constexpr int kRecords = 300'000;
    test::FileImage image;
    image.DefaultHeader().HexBytes("FF FF").U32(kRecords).ClassEntry(6);
    for (int i = 0; i < kRecords; ++i) {
        if (i > 0) {
            image.HexBytes("01 80");
        }
        image.Body6(1, "0123456789ABCDE\n", i);
    }
    test::WriteFile(dir / "large.kov", image.bytes());
    const QString large = QString::fromStdString((dir / "large.kov").string());
    const QString kept = SavedFile("kept.kov", 3);
    ASSERT_TRUE(app.OpenDocument(kept));
    ASSERT_EQ(Records(), 3u);
    CKorvaneView& rows = frame.List().Rows();
    rows.FinishReplay();
    const std::size_t keptRows = rows.RowCount();
    ASSERT_GT(keptRows, 0u);

    int ticks = 0;
    bool disabledWhileReading = true;
    std::size_t previewRows = 0;
    std::string firstRow;
    QTimer during;
    QObject::connect(&during, &QTimer::timeout, [&] {
        if (app.IsLoading()) {
            ++ticks;
            disabledWhileReading &= !frame.Action(57601)->isEnabled();  // Open
            disabledWhileReading &= !frame.Action(32771)->isEnabled();  // Open Ports
            if (&rows.Document() != &app.Document() && rows.RowCount() > 0) {
                previewRows = rows.RowCount();
                firstRow = rows.CellText(0, rowCells::kText);
            }
            app.CancelLoad();
        }
    });
    during.start(0);
    EXPECT_FALSE(app.OpenDocument(large));
    EXPECT_GE(ticks, 1);
    EXPECT_TRUE(disabledWhileReading);
    EXPECT_GT(previewRows, 0u);  // the start of the file, shown while the rest was read
    EXPECT_EQ(firstRow, "0123456789ABCDE.");
    EXPECT_FALSE(app.IsLoading());
    EXPECT_EQ(Records(), 3u);  // the capture as it was
    EXPECT_EQ(&rows.Document(), &app.Document());
    rows.FinishReplay();
    EXPECT_EQ(rows.RowCount(), keptRows);
    EXPECT_EQ(app.DocumentPath(), kept);
    EXPECT_TRUE(prompts.told.empty());  // a cancel is no error
    EXPECT_TRUE(frame.Action(57601)->isEnabled());

    ticks = 0;
    QObject::disconnect(&during, nullptr, nullptr, nullptr);
    QObject::connect(&during, &QTimer::timeout, [&] { ticks += app.IsLoading() ? 1 : 0; });
    EXPECT_TRUE(app.OpenDocument(large));
    during.stop();
    EXPECT_GE(ticks, 1);
    EXPECT_EQ(Records(), static_cast<std::size_t>(kRecords));
    EXPECT_EQ(app.DocumentPath(), large);
    EXPECT_EQ(&rows.Document(), &app.Document());
}

}  // namespace
}  // namespace korvane
