/*
 * Checks the wording of the reasons given when a serial device cannot be opened. The permission
 * and lock cases work on invented modes, owners and lock lines, so they need no device. The in-use
 * cases run child processes that open or lock a live pseudo-terminal, then compare the message
 * with their process ids. That message describes the system at the moment it is asked for, so
 * these tests first poll until the children have got far enough.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "DeviceDiagnosis.h"
#include "FileImage.h"
#include "PosixSerialPort.h"
#include "PseudoTerminal.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

struct PermissionCase {
    const char* what;
    unsigned mode;
    unsigned owner;
    const char* ownerName;
    unsigned group;
    const char* groupName;
    // The expected message up to the advice; kUdev is appended to it when advice is set.
    const char* said;
    bool advice;  // followed by how a udev rule or the device's group lets a group open it
};

// Begins with a full stop because it is joined straight onto the sentence in said. The device name
// is written out here, so a case that expects advice must be about /dev/ttyUSB0.
constexpr const char* kUdev =
    ". A udev rule gives it a group that may read and write it, such as SUBSYSTEM==\"tty\", "
    "KERNEL==\"ttyUSB0\", GROUP=\"dialout\", MODE=\"0660\" in /etc/udev/rules.d/99-serial.rules; "
    "or, until it is plugged in again, sudo chgrp dialout /dev/ttyUSB0 && sudo chmod g+rw "
    "/dev/ttyUSB0. Then add the user to that group: sudo usermod -aG dialout $USER, and log in "
    "again";

class PermissionTable : public testing::TestWithParam<PermissionCase> {};

TEST_P(PermissionTable, NamesAGroupOnlyWhenJoiningItOpensTheDevice) {
    const PermissionCase& c = GetParam();
    SCOPED_TRACE(c.what);
    DeviceDiagnosis::Access access;
    // The file type supplies the leading c of the printed mode: S_IFCHR | 0640 reads as
    // crw-r-----.
    access.mode = S_IFCHR | c.mode;
    access.owner = c.owner;
    access.ownerName = c.ownerName;
    access.group = c.group;
    access.groupName = c.groupName;
    EXPECT_EQ(DeviceDiagnosis::PermissionDenied("/dev/ttyUSB0", access),
              std::string(c.said) + (c.advice ? kUdev : ""));
}

// A group is suggested when its digit grants both read (4) and write (2). 0660 with dialout
// therefore names dialout, while 0640 and 0620 give the group only half of what is needed, and
// joining it would not help. Group 0 is passed over even with 0660, since the advice would
// otherwise put users into root's group.
INSTANTIATE_TEST_SUITE_P(
    Table, PermissionTable,
    testing::Values(
        PermissionCase{"the group reads and writes", 0660, 0, "root", 20, "dialout",
                       "permission denied: add the user to the dialout group: sudo usermod -aG "
                       "dialout $USER, then log in again",
                       false},
        PermissionCase{"any group that reads and writes", 0660, 0, "root", 986, "uucp",
                       "permission denied: add the user to the uucp group: sudo usermod -aG uucp "
                       "$USER, then log in again",
                       false},
        PermissionCase{"root's group is never named", 0660, 0, "root", 0, "root",
                       "permission denied: only root may open /dev/ttyUSB0 (crw-rw---- root root)",
                       true},
        PermissionCase{"a group that only reads", 0640, 0, "root", 20, "dialout",
                       "permission denied: only root may open /dev/ttyUSB0 (crw-r----- root "
                       "dialout)",
                       true},
        PermissionCase{"a group that only writes", 0620, 0, "root", 5, "tty",
                       "permission denied: only root may open /dev/ttyUSB0 (crw--w---- root tty)",
                       true},
        PermissionCase{"no group at all", 0600, 0, "root", 20, "dialout",
                       "permission denied: only root may open /dev/ttyUSB0 (crw------- root "
                       "dialout)",
                       true},
        PermissionCase{"another user's device", 0600, 1001, "alice", 1001, "alice",
                       "permission denied: only alice and root may open /dev/ttyUSB0 (crw------- "
                       "alice alice)",
                       true},
        PermissionCase{"every user may", 0666, 0, "root", 0, "root",
                       "permission denied although every user may read and write /dev/ttyUSB0 "
                       "(crw-rw-rw- root root): a security module or an access list refuses it",
                       false}));

// Device numbers in the listing are hexadecimal and the inode is decimal, so 00:1b:3 is asked for
// as 0, 0x1b, 3. Of the lines resembling it, 900 is left out because the arrow marks a waiter, -1
// because it names no process, and 1200 because its inode is 30. That leaves 857 and 1300, in
// listing order.
TEST(LockHolders, FindsTheHoldersOfTheDevicesInode) {
    const std::string locks =
        "1: POSIX  ADVISORY  WRITE 4001 08:01:131 0 EOF\n"
        "2: FLOCK  ADVISORY  WRITE 857 00:1b:3 0 EOF\n"
        "2: -> FLOCK  ADVISORY  WRITE 900 00:1b:3 0 EOF\n"
        "3: OFDLCK ADVISORY  READ  -1 00:1b:3 0 EOF\n"
        "4: POSIX  ADVISORY  WRITE 1200 00:1b:30 0 EOF\n"
        "5: POSIX  ADVISORY  READ  1300 00:1b:3 0 EOF\n"
        "garbage\n";
    EXPECT_EQ(DeviceDiagnosis::LockHolders(locks, 0, 0x1b, 3), (std::vector<int>{857, 1300}));
    EXPECT_EQ(DeviceDiagnosis::LockHolders(locks, 8, 1, 131), (std::vector<int>{4001}));
    EXPECT_TRUE(DeviceDiagnosis::LockHolders(locks, 0, 0x1b, 4).empty());
    EXPECT_TRUE(DeviceDiagnosis::LockHolders("", 0, 0x1b, 3).empty());
}

// Whether process `pid` has `device` open.
bool HasOpen(pid_t pid, const std::string& device) {
    // The error codes turn a process that has gone, or a descriptor closed between listing and
    // reading, into "not open" instead of an exception. The link's text is compared as it is, so
    // device must be the terminal's real path, not a link to it.
    std::error_code error;
    for (const auto& fd :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
        std::error_code linkError;
        if (std::filesystem::read_symlink(fd.path(), linkError) == device && !linkError) {
            return true;
        }
    }
    return false;
}

// A terminal that one program merely has open and another holds locked: the one named is the
// holder of the lock, whichever came first.
TEST(DeviceInUse, NamesTheHolderOfTheLockNotAProcessThatMerelyHasItOpen) {
    test::PseudoTerminal pty;
    test::TempDir dir;
    const std::string slave = pty.SlavePath();
    // With exec the shell is replaced by sleep under the same process id, so reader.Pid() stays
    // the process that has the terminal open.
    test::ChildProcess reader("/bin/sh", {"-c", "exec sleep 30 < " + slave}, dir.path());
    for (int i = 0; i < 1000 && !HasOpen(reader.Pid(), slave); ++i) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(HasOpen(reader.Pid(), slave));
    // With -o, flock closes the locked descriptor in the command it starts. The sleep below it
    // thus does not have the terminal open, and flock itself, whose id is holder.Pid(), is the one
    // to be named.
    test::ChildProcess holder("/usr/bin/flock", {"-o", slave, "sleep", "30"}, dir.path());
    std::string error;
    std::unique_ptr<PosixSerialPort> port;
    for (int i = 0; i < 1000; ++i) {  // until the holder has its lock
        port = PosixSerialPort::Open(slave, error);
        if (!port) {
            break;
        }
        port.reset();
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_EQ(port, nullptr);
    // The reader opened the terminal first and still has it open, yet the lock decides and only
    // flock is named.
    EXPECT_EQ(error, "in use by flock (pid " + std::to_string(holder.Pid()) + ")");
}

// Without a lock to tell who holds it, every process that has the device open is named.
TEST(DeviceInUse, NamesEveryProcessThatHasItOpenWhenNoLockTells) {
    test::PseudoTerminal pty;
    test::TempDir dir;
    const std::string slave = pty.SlavePath();
    test::ChildProcess first("/bin/sh", {"-c", "exec sleep 30 < " + slave}, dir.path());
    // Nothing is written to the terminal, so cat stays blocked in its read and is still there when
    // the message is made.
    test::ChildProcess second("/bin/sh", {"-c", "exec cat < " + slave}, dir.path());
    for (int i = 0; i < 1000 && !(HasOpen(first.Pid(), slave) && HasOpen(second.Pid(), slave));
         ++i) {
        std::this_thread::sleep_for(5ms);
    }
    // The shells have become the programs once their descriptors point at the terminal.
    std::string said;
    for (int i = 0; i < 1000; ++i) {
        said = DeviceDiagnosis::InUse(slave);
        // Names are printed in front of "(pid", so "sh (" in the message means that a shell has
        // yet to become its program.
        if (said.find("sh (") == std::string::npos) {
            break;
        }
        std::this_thread::sleep_for(5ms);
    }
    EXPECT_EQ(said, "in use by sleep (pid " + std::to_string(first.Pid()) + ") and cat (pid " +
                        std::to_string(second.Pid()) + ")");
}

}  // namespace
}  // namespace korvane
