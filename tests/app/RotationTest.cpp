// A live capture recorded in rotating files of a folder: the Config dialog's fields kept in the
// profile, complete parts that hold every record once, New and Exit that have nothing to ask,
// and "keep the last" that removes only the capture's own oldest parts.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QSpinBox>
#include <algorithm>
#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <tuple>
#include <vector>

#include "BlockPager.h"
#include "CMainFrame.h"
#include "CaptureFile.h"
#include "CommandsFixture.h"
#include "RecordingDirectory.h"
#include "StatusPane.h"
#include "StoredLineSettings.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// What tells one record from another in a file and in the capture.
using RecordKey = std::tuple<std::int32_t, std::int64_t, std::uint32_t, std::string>;

RecordKey KeyOf(const CKovBloc& record) {
    return {record.port, record.startTicks, record.eventMask,
            std::string(reinterpret_cast<const char*>(record.data.get()), record.length)};
}

std::vector<RecordKey> KeysOf(const CKorvaneDoc& doc) {
    const std::lock_guard lock(doc.documentLock);
    std::vector<RecordKey> keys;
    for (const auto& record : doc.allRecords) {
        keys.push_back(KeyOf(*record));
    }
    return keys;
}

// The bytes of every record of `port`, joined.
std::string BytesOf(const std::vector<RecordKey>& keys, std::int32_t port) {
    std::string bytes;
    for (const auto& key : keys) {
        if (std::get<0>(key) == port) {
            bytes += std::get<3>(key);
        }
    }
    return bytes;
}

class Rotation : public Commands {
  protected:
    Rotation() {
        app.rotation.folder = (scratch / "parts").string();
        app.rotation.megabytes = 1;
    }
    [[nodiscard]] std::filesystem::path Folder() const { return app.rotation.folder; }
    // The names in the folder, sorted.
    [[nodiscard]] std::vector<std::string> Names() const {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Folder(), error)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    // The names of the capture's parts: "capture-YYYYMMDD-HHMMSS[-n]-NNNNN.kov" and what is being
    // recorded, ".partial".
    [[nodiscard]] std::vector<std::string> Parts(bool partial = false) const {
        std::vector<std::string> parts;
        for (const std::string& name : Names()) {
            if (IsPartName(name, partial ? ".kov.partial" : ".kov")) {
                parts.push_back(name);
            }
        }
        return parts;
    }
    [[nodiscard]] static bool IsPartName(std::string_view name, std::string_view end) {
        const auto digits = [&](std::size_t count) {
            if (name.size() < count || !std::all_of(name.begin(), name.begin() + count,
                                                    [](char c) { return c >= '0' && c <= '9'; })) {
                return false;
            }
            name.remove_prefix(count);
            return true;
        };
        const auto text = [&](std::string_view what) {
            if (!name.starts_with(what)) {
                return false;
            }
            name.remove_prefix(what.size());
            return true;
        };
        if (!text("capture-") || !digits(8) || !text("-") || !digits(6) || !text("-")) {
            return false;
        }
        if (name.size() > 6 && name[1] == '-' && digits(1) && !text("-")) {  // "-2-00001.kov"
            return false;
        }
        return digits(5) && name == end;
    }
    // Each file opened as a complete capture, its records joined in order.
    [[nodiscard]] std::vector<RecordKey> Joined(const std::vector<std::string>& names) const {
        std::vector<RecordKey> keys;
        for (const std::string& name : names) {
            std::mutex lock;
            CKorvaneDoc doc(lock);
            StoredLineSettings lines;
            EXPECT_NO_THROW(CaptureFile::Open(Folder() / name, doc, lines)) << name;
            for (const RecordKey& key : KeysOf(doc)) {
                keys.push_back(key);
            }
        }
        return keys;
    }
    // Delivers `chunks` pieces of 50,000 bytes (less than a port's queue holds) on both channels
    // in turn, each piece's bytes telling its number, each once the port has read the one
    // before, and waits (bounded) until the capture holds them all.
    void Deliver(int chunks) {
        for (int i = 0; i < chunks; ++i) {
            std::string piece(50'000, static_cast<char>('A' + i % 26));
            piece.replace(0, 8, std::to_string(10'000'000 + i));
            const int channel = i % 2;
            sent[channel] += piece;
            ASSERT_TRUE(endpoints[channel]->WaitUntilIdle(10s));
            endpoints[channel]->DeliverBytes({piece.begin(), piece.end()});
        }
        const auto end = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < end) {
            const auto keys = KeysOf(app.Document());
            if (BytesOf(keys, 1).size() == sent[0].size() &&
                BytesOf(keys, 2).size() == sent[1].size()) {
                return;
            }
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            std::this_thread::sleep_for(5ms);
        }
        ADD_FAILURE() << "the capture did not get every byte sent";
    }

    test::TempDir scratch;
    std::string sent[2];
};

TEST_F(Rotation, ConfigDialogKeepsTheFilesOfALiveCaptureInTheProfile) {
    app.rotation = {};
    app.defaultPartsDirectory = scratch / "default";
    const std::string folder = (scratch / "chosen").string();
    onConfig = [&](CSettingDlg& dialog) {
        dialog.interactive = false;
        // Nothing rotates yet: the numbers wait, disabled, at what they offer first.
        EXPECT_FALSE(dialog.rotateSizeBox->isChecked());
        EXPECT_FALSE(dialog.rotateTimeBox->isChecked());
        EXPECT_FALSE(dialog.keepBox->isChecked());
        EXPECT_FALSE(dialog.rotateSizeEdit->isEnabled());
        EXPECT_FALSE(dialog.folderEdit->isEnabled());
        EXPECT_EQ(dialog.rotateSizeEdit->value(), 100);
        EXPECT_EQ(dialog.rotateTimeEdit->value(), 60);
        EXPECT_EQ(dialog.keepEdit->value(), 10);
        EXPECT_EQ(dialog.memoryEdit->value(), 256);
        dialog.memoryEdit->setValue(0);
        EXPECT_EQ(dialog.memoryEdit->text(), "all");
        EXPECT_EQ(dialog.folderEdit->placeholderText(),
                  QString::fromStdString((scratch / "default").string()));
        dialog.rotateSizeBox->setChecked(true);
        dialog.rotateSizeEdit->setValue(5);
        dialog.rotateTimeBox->setChecked(true);
        dialog.rotateTimeEdit->setValue(30);
        dialog.keepBox->setChecked(true);
        dialog.keepEdit->setValue(3);
        EXPECT_TRUE(dialog.folderEdit->isEnabled());
        dialog.folderEdit->setText("relative/folder");
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Rejected);  // a folder must be a whole path
        EXPECT_EQ(dialog.lastMessage, "Please enter the whole path of the folder, from /.");
        dialog.folderEdit->setText(QString::fromStdString(folder));
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    app.OnConfig();
    EXPECT_EQ(profile.entries["Recording/RotateMB"], "5");
    EXPECT_EQ(profile.entries["Recording/RotateMinutes"], "30");
    EXPECT_EQ(profile.entries["Recording/Keep"], "3");
    EXPECT_EQ(profile.entries["Recording/Folder"], folder);
    EXPECT_EQ(profile.entries["Recording/MemoryMB"], "0");
    EXPECT_EQ(BlockPager::Current(), nullptr);  // every record in memory
    EXPECT_EQ(app.PartsDirectory(), folder);

    // The next run reads them and shows them; turned off, the numbers are 0 and an emptied
    // folder leaves the profile.
    CKorvaneApp next(profile, prompts);
    next.recordingDirectory = scratch / "state";
    next.ReadProfile();
    EXPECT_EQ(next.rotation, (RotationSettings{folder, 5, 30, 3}));
    EXPECT_EQ(next.memoryMegabytes, 0u);
    next.runConfigDialog = [&](CSettingDlg& dialog) {
        dialog.interactive = false;
        EXPECT_TRUE(dialog.rotateSizeBox->isChecked());
        EXPECT_EQ(dialog.rotateSizeEdit->value(), 5);
        EXPECT_TRUE(dialog.rotateTimeBox->isChecked());
        EXPECT_EQ(dialog.rotateTimeEdit->value(), 30);
        EXPECT_TRUE(dialog.keepBox->isChecked());
        EXPECT_EQ(dialog.keepEdit->value(), 3);
        EXPECT_EQ(dialog.folderEdit->text(), QString::fromStdString(folder));
        EXPECT_EQ(dialog.memoryEdit->value(), 0);
        dialog.memoryEdit->setValue(64);
        dialog.rotateSizeBox->setChecked(false);
        dialog.rotateTimeBox->setChecked(false);
        dialog.keepBox->setChecked(false);
        dialog.folderEdit->clear();
        dialog.accept();
        return dialog.result() == QDialog::Accepted;
    };
    next.OnConfig();
    EXPECT_EQ(profile.entries["Recording/RotateMB"], "0");
    EXPECT_EQ(profile.entries["Recording/RotateMinutes"], "0");
    EXPECT_EQ(profile.entries["Recording/Keep"], "0");
    EXPECT_EQ(profile.entries.count("Recording/Folder"), 0u);
    EXPECT_FALSE(next.rotation.Rotates());
    // Records are paged from now on, to a file of the state folder.
    EXPECT_EQ(profile.entries["Recording/MemoryMB"], "64");
    EXPECT_NE(BlockPager::Current(), nullptr);
    BlockPager::Stop();
}

TEST_F(Rotation, PartsAreCompleteCapturesThatTogetherHoldEveryRecordOnceInOrder) {
    QSignalSpy status(&app, &CKorvaneApp::StatusMessage);
    ASSERT_TRUE(app.OnOpenPorts());
    EXPECT_EQ(app.RecordingFile().parent_path(), Folder());
    ASSERT_EQ(status.size(), 1);
    const std::string told = status[0][0].toString().toStdString();
    EXPECT_TRUE(told.starts_with("Recording to capture-")) << told;
    EXPECT_TRUE(told.ends_with("-00001.kov and the files after it, in " + Folder().string()))
        << told;
    Deliver(60);                            // 3 MB: at least three parts of at most 1 MB
    EXPECT_FALSE(app.HasUnsavedRecords());  // each record reaches a part
    app.OnClosePorts();                     // the part being recorded is completed
    EXPECT_TRUE(Parts(true).empty());
    const std::vector<std::string> parts = Parts();
    ASSERT_GE(parts.size(), 3u);
    const std::string stem = parts[0].substr(0, parts[0].size() - std::string("00001.kov").size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%05zu.kov", i + 1);
        EXPECT_EQ(parts[i], stem + number);
        EXPECT_LE(std::filesystem::file_size(Folder() / parts[i]), 1'000'000u) << parts[i];
    }
    const std::vector<RecordKey> joined = Joined(parts);
    EXPECT_EQ(BytesOf(joined, 1), sent[0]);
    EXPECT_EQ(BytesOf(joined, 2), sent[1]);
    EXPECT_TRUE(joined == KeysOf(app.Document()));  // every record once, in the capture's order
    EXPECT_FALSE(app.HasUnsavedRecords());
}

TEST_F(Rotation, NewAndExitAskNothingAndCompleteThePartBeingRecorded) {
    CMainFrame frame(app);
    frame.show();
    ASSERT_TRUE(app.OnOpenPorts());
    endpoints[0]->DeliverBytes(test::Bytes("first"));
    ASSERT_TRUE(WaitFor([&] { return BytesOf(KeysOf(app.Document()), 1) == "first"; }));
    ASSERT_TRUE(app.NewDocument());
    EXPECT_TRUE(prompts.asked.empty());
    ASSERT_EQ(Parts().size(), 1u);  // the first capture's, complete
    const std::string first = Parts()[0];
    EXPECT_EQ(BytesOf(Joined({first}), 1), "first");
    ASSERT_EQ(Parts(true).size(), 1u);  // the new capture's, named on its own
    const std::string partial = Parts(true)[0];
    EXPECT_NE(partial.substr(0, partial.size() - std::string("-00001.kov.partial").size()),
              first.substr(0, first.size() - std::string("-00001.kov").size()));

    endpoints[1]->DeliverBytes(test::Bytes("second"));
    ASSERT_TRUE(WaitFor([&] { return BytesOf(KeysOf(app.Document()), 2) == "second"; }));
    EXPECT_FALSE(frame.isWindowModified());
    EXPECT_TRUE(frame.close());
    EXPECT_TRUE(prompts.asked.empty());
    EXPECT_TRUE(Parts(true).empty());
    const std::vector<std::string> parts = Parts();
    ASSERT_EQ(parts.size(), 2u);
    const std::string second = parts[0] == first ? parts[1] : parts[0];
    const std::vector<RecordKey> joined = Joined({second});
    EXPECT_EQ(BytesOf(joined, 2), "second");
    EXPECT_EQ(BytesOf(joined, 1), "");
}

TEST_F(Rotation, KeepingTheLastPartsRemovesOnlyTheOldestOfTheCapturesOwn) {
    app.rotation.keep = 2;
    // Files the user had: another capture's part, a note and a partial left by someone.
    std::filesystem::create_directories(Folder());
    const std::vector<std::pair<std::string, std::string>> theirs = {
        {"capture-20000101-000000-00001.kov", "an earlier capture"},
        {"notes.txt", "line A is the master"},
        {"capture-20000101-000000-00002.kov.partial", "left by a crash"}};
    for (const auto& [name, text] : theirs) {
        test::WriteFile(Folder() / name, std::vector<std::uint8_t>(text.begin(), text.end()));
    }
    ASSERT_TRUE(app.OnOpenPorts());
    Deliver(100);  // 5 MB: at least five parts
    app.OnClosePorts();
    std::vector<std::string> ours;
    for (const std::string& name : Parts()) {
        if (!name.starts_with("capture-20000101-")) {
            ours.push_back(name);
        }
    }
    ASSERT_EQ(ours.size(), 2u);
    // The two newest: the last records of the capture, and numbers far past the first.
    const int last = std::stoi(ours[1].substr(ours[1].size() - 9, 5));
    EXPECT_GE(last, 5);
    EXPECT_EQ(std::stoi(ours[0].substr(ours[0].size() - 9, 5)), last - 1);
    const std::vector<RecordKey> kept = Joined(ours);
    const std::vector<RecordKey> all = KeysOf(app.Document());
    ASSERT_LT(kept.size(), all.size());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), all.end() - static_cast<long>(kept.size())));
    // The window still holds the whole run.
    EXPECT_EQ(BytesOf(all, 1), sent[0]);
    EXPECT_EQ(BytesOf(all, 2), sent[1]);
    for (const auto& [name, text] : theirs) {
        EXPECT_EQ(test::ReadFile(Folder() / name),
                  std::vector<std::uint8_t>(text.begin(), text.end()))
            << name;
    }
    EXPECT_EQ(Names().size(), theirs.size() + 2);
}

TEST_F(Rotation, CaptureKeptInAJournalGoesOnInPartsThatHoldItAllOnceRotationIsOn) {
    app.rotation.megabytes = 0;
    ASSERT_TRUE(app.OnOpenPorts());
    const std::filesystem::path journal = app.RecordingFile();
    endpoints[0]->DeliverBytes(test::Bytes("early"));
    ASSERT_TRUE(WaitFor([&] { return BytesOf(KeysOf(app.Document()), 1) == "early"; }));
    app.OnClosePorts();
    EXPECT_TRUE(std::filesystem::exists(journal));  // not saved yet
    app.rotation.megabytes = 1;
    ASSERT_TRUE(app.OnOpenPorts());
    EXPECT_FALSE(std::filesystem::exists(journal));
    EXPECT_FALSE(app.HasUnsavedRecords());
    endpoints[0]->DeliverBytes(test::Bytes("late"));
    ASSERT_TRUE(WaitFor([&] { return BytesOf(KeysOf(app.Document()), 1) == "earlylate"; }));
    app.OnClosePorts();
    ASSERT_EQ(Parts().size(), 1u);
    EXPECT_TRUE(Joined(Parts()) == KeysOf(app.Document()));
    EXPECT_EQ(RecordingDirectory::Abandoned(recordings.path()).size(), 0u);
}

TEST_F(Rotation, FolderThatCannotBeMadeLeavesTheCaptureToAJournalAndSaysSo) {
    app.rotation.folder = "/dev/null/parts";
    CMainFrame frame(app);
    ASSERT_TRUE(app.OnOpenPorts());
    EXPECT_EQ(app.RecordingFile().parent_path(), recordings.path());
    EXPECT_EQ(frame.RecordingPane()->FullText().toStdString(),
              "Cannot create /dev/null/parts for the capture's files. It is kept in " +
                  recordings.path().string() + " until it is saved.");
    Capture(2);
    EXPECT_TRUE(app.HasUnsavedRecords());  // as any journal's: New and Exit ask
}

}  // namespace
}  // namespace korvane
