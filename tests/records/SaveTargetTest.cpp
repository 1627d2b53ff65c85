// Saving never replaces what is not a capture file, never leaves its temporary files behind and
// never hands on more than the permission bits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <sys/file.h>
#include <mutex>
#include <thread>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "CaptureFileError.h"
#include "FileImage.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

// Holds a capture of one record, and the line settings saved with it, in a scratch directory of
// its own. The tests save it to different kinds of target, then compare the bytes with Expected()
// and look at what is left in the directory.
class SaveTargetTest : public testing::Test {
  protected:
    // These values and those in Expected() must change together: both channels at 9600, a 1 GHz
    // counter, one record on port 1 with "AB" at tick 7, and the wall clock pair.
    SaveTargetTest() {
        lines.SetLineSettings(0, {9600, 8, 1, 0});
        lines.SetLineSettings(1, {9600, 8, 1, 0});
        doc.counterFrequency = 1'000'000'000;
        doc.AddCapturedRecord(test::MakeRecord(1, 1, test::Bytes("AB"), 7));
        doc.wallClock = WallClock{1'700'000'000'000'000'000, 7};
    }
    // The file a save of the capture writes, by hand.
    static std::vector<std::uint8_t> Expected() {
        test::FileImage image;
        // "01 00" is the record count, low byte first, which DefaultHeader leaves to its caller.
        image.DefaultHeader().HexBytes("01 00").ClassEntry(6).Body6(1, "AB", 7);
        image.HexBytes("4B 4F 52 56 57 41 4C 4C 01 00").U64(1'700'000'000'000'000'000).U64(7);
        return image.bytes();
    }
    // Gives the detail of the CaptureFileError, or "" when the save went through. An exception of
    // another type is not caught and fails the test.
    [[nodiscard]] std::string SaveError(const std::filesystem::path& path) {
        try {
            CaptureFile::Save(path, doc, lines);
        } catch (const CaptureFileError& error) {
            return error.detail();
        }
        return {};
    }
    [[nodiscard]] static mode_t TypeOf(const std::filesystem::path& path) {
        // lstat does not follow a symbolic link, so a link is reported as S_IFLNK and not as its
        // target. A path that cannot be looked up gives 0.
        struct stat info {};
        return ::lstat(path.c_str(), &info) == 0 ? (info.st_mode & S_IFMT) : 0;
    }
    // Counts hidden names too, so a leftover ".korvane-save-" file is seen; "." and ".." are not
    // counted, nor is what lies in subdirectories.
    [[nodiscard]] std::size_t EntriesIn(const std::filesystem::path& directory) const {
        return static_cast<std::size_t>(
            std::distance(std::filesystem::directory_iterator(directory), {}));
    }

    test::TempDir dir;
    // Declared before doc because members are built in this order and doc is constructed with the
    // lock.
    std::mutex applicationLock;
    CKorvaneDoc doc{applicationLock};
    StoredLineSettings lines;
};

TEST_F(SaveTargetTest, WhatIsNotARegularFileIsWrittenIntoOrRefusedNeverReplaced) {
    // Making device nodes takes privileges, so that part runs only as root.
    const bool root = ::geteuid() == 0;
    // A FIFO with a reader is written into.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::vector<std::uint8_t> read;
    // Opening a FIFO for reading blocks until a writer opens it, hence a thread of its own.
    std::thread reader([&] { read = test::ReadFile(dir / "fifo"); });
    // The save happens in the condition itself. It is tried again, up to 100 times 10 ms apart,
    // only while the reader has not opened its end; success or another error ends the loop.
    for (int i = 0; i < 100 && SaveError(dir / "fifo") == "a FIFO that nobody reads"; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));  // the reader opens it
    }
    // The thread fills read, so it must have ended before the comparison.
    reader.join();
    EXPECT_EQ(read, Expected());
    EXPECT_EQ(TypeOf(dir / "fifo"), S_IFIFO);
    // A FIFO without a reader is refused at once.
    EXPECT_EQ(SaveError(dir / "fifo"), "a FIFO that nobody reads");

    EXPECT_EQ(SaveError(dir.path()), "it is a directory");
    if (root) {
        // Device nodes of this scratch directory, never the machine's own /dev.
        ASSERT_EQ(::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
        EXPECT_EQ(SaveError(dir / "null"), "");
        EXPECT_EQ(TypeOf(dir / "null"), S_IFCHR);
        ASSERT_EQ(::mknod((dir / "block").c_str(), S_IFBLK | 0600, makedev(7, 200)), 0);
        EXPECT_EQ(SaveError(dir / "block"), "it is a block device, which is never replaced");
        EXPECT_EQ(TypeOf(dir / "block"), S_IFBLK);
    }
}

TEST_F(SaveTargetTest, LinksAreFollowedToTheirFileEvenOneNotThereYetAndLoopsRefused) {
    std::filesystem::create_directory(dir / "real");
    // The relative target counts from the link's own directory. The directory "real" exists but
    // later.kov does not, so the save has to create it there and leave the link a link.
    std::filesystem::create_symlink("real/later.kov", dir / "dangling.kov");
    EXPECT_EQ(SaveError(dir / "dangling.kov"), "");
    EXPECT_EQ(TypeOf(dir / "dangling.kov"), S_IFLNK);
    EXPECT_EQ(test::ReadFile(dir / "real" / "later.kov"), Expected());

    // A link can be made before its target exists, which lets the two point at each other.
    std::filesystem::create_symlink("loop-b", dir / "loop-a");
    std::filesystem::create_symlink("loop-a", dir / "loop-b");
    EXPECT_EQ(SaveError(dir / "loop-a"), "a loop of symbolic links");
    EXPECT_EQ(TypeOf(dir / "loop-a"), S_IFLNK);
}

TEST_F(SaveTargetTest, OnlyThePermissionBitsOfTheReplacedFileAreKept) {
    test::WriteFile(dir / "old.kov", {1, 2, 3});
    // 06754 is 0754 with the set-user-ID and set-group-ID bits. The mask 07777 below keeps those
    // two bits visible, so the check fails if they survive the save.
    ASSERT_EQ(::chmod((dir / "old.kov").c_str(), 06754), 0);
    ASSERT_EQ(SaveError(dir / "old.kov"), "");
    struct stat info {};
    ASSERT_EQ(::stat((dir / "old.kov").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0754u);
    EXPECT_EQ(test::ReadFile(dir / "old.kov"), Expected());
}

TEST_F(SaveTargetTest, NameAtTheFileSystemsLimitIsSaved) {
    // No longer name is possible here, so a temporary name made by adding to this one could not be
    // created. The single entry counted below shows that no temporary file stayed.
    const std::string name = std::string(251, 'n') + ".kov";  // 255 characters
    EXPECT_EQ(SaveError(dir / name), "");
    EXPECT_EQ(test::ReadFile(dir / name), Expected());
    EXPECT_EQ(EntriesIn(dir.path()), 1u);
}

TEST_F(SaveTargetTest, TemporaryFilesOfKilledSavesGoWithTheNextSaveThere) {
    test::WriteFile(dir / ".korvane-save-99999-0", std::vector<std::uint8_t>(1000, 0));
    // One of a save still running (it holds its lock) stays.
    const int running = ::open((dir / ".korvane-save-99999-1").c_str(), O_WRONLY | O_CREAT, 0600);
    // The lock belongs to this open of the file, so another open of it conflicts even within the
    // same process.
    ASSERT_EQ(::flock(running, LOCK_EX), 0);
    EXPECT_EQ(SaveError(dir / "x.kov"), "");
    EXPECT_FALSE(std::filesystem::exists(dir / ".korvane-save-99999-0"));
    EXPECT_TRUE(std::filesystem::exists(dir / ".korvane-save-99999-1"));
    ::close(running);
    // x.kov and the locked temporary file.
    EXPECT_EQ(EntriesIn(dir.path()), 2u);
}

}  // namespace
}  // namespace korvane
