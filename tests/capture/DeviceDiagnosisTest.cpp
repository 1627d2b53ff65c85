#include <gtest/gtest.h>

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "ChildProcess.h"
#include "DeviceDiagnosis.h"
#include "FakeSysfs.h"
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

// Advice to change a file's group or mode, or to join a group, is given of a serial port alone.
// Anything else is refused for what it is: as a user who may not open it is told (the open
// refused with EACCES), and as the capture's own open tells it, which opens none of them.
TEST(NoSerialPort, EachKindOfFileIsRefusedForWhatItIsWithoutAdvice) {
    test::TempDir dir;
    const auto shadow = dir / "shadow";
    std::ofstream(shadow) << "root:*:19000:0:99999:7:::\n";
    ASSERT_EQ(::chmod(shadow.c_str(), 0), 0);
    const auto passwd = dir / "passwd";
    std::ofstream(passwd) << "root:x:0:0:root:/root:/bin/bash\n";
    std::filesystem::create_directory(dir / "folder");
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    test::PseudoTerminal pty;
    const struct {
        std::string path;
        std::string denied;  // what an open refused for want of permission says
        std::string opened;  // what the capture's open says; empty: it opens
    } cases[] = {
        {shadow.string(), "not a serial port (a regular file)",
         "not a serial port (a regular file)"},
        {passwd.string(), "not a serial port (a regular file)",
         "not a serial port (a regular file)"},
        {(dir / "folder").string(), "not a serial port (a directory)",
         "not a serial port (a directory)"},
        {(dir / "fifo").string(), "not a serial port (a FIFO)", "not a serial port (a FIFO)"},
        {"/dev/null", "not a serial port (a device that is no terminal)",
         "not a serial port (a device that is no terminal)"},
        {pty.SlavePath(), "not a serial port (a pseudo-terminal)", ""},
        {(dir / "missing").string(), "permission denied", "no such device"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DeviceDiagnosis::OpenFailure(c.path, EACCES), c.denied);
        std::string error;
        const auto port = PosixSerialPort::Open(c.path, error);
        EXPECT_EQ(port == nullptr ? error : "", c.opened);
    }
}

// Whether a device is a serial port is sysfs's word for its number: a terminal of a driver's
// device is one, and its udev rule names the terminal as the kernel does; a console or a device
// that is no terminal is not, whatever the node is called. Here a pseudo-terminal's number is
// each of them in a sysfs of the test's own.
TEST(NoSerialPort, OnlyATerminalOfADriversDeviceGetsAdvice) {
    test::TempDir dir;
    test::FakeSysfs sys(dir / "sys");
    test::PseudoTerminal pty;
    const std::string node = pty.SlavePath();
    ASSERT_EQ(::chmod(node.c_str(), 0600), 0);
    struct stat info {};
    ASSERT_EQ(::stat(node.c_str(), &info), 0);
    const passwd* owner = ::getpwuid(info.st_uid);
    const group* grp = ::getgrgid(info.st_gid);
    ASSERT_TRUE(owner != nullptr && grp != nullptr);
    const std::string who = info.st_uid == 0
                                ? std::string("only root may open ")
                                : "only " + std::string(owner->pw_name) + " and root may open ";
    const std::string advice =
        "permission denied: " + who + node + " (crw------- " + owner->pw_name + " " + grp->gr_name +
        "). A udev rule gives it a group that may read and write it, such as "
        "SUBSYSTEM==\"tty\", KERNEL==\"ttyUSB9\", GROUP=\"dialout\", MODE=\"0660\" in "
        "/etc/udev/rules.d/99-serial.rules; or, until it is plugged in again, sudo chgrp dialout " +
        node + " && sudo chmod g+rw " + node +
        ". Then add the user to that group: sudo usermod -aG dialout $USER, and log in again";
    const struct {
        std::filesystem::path folder;
        std::string said;
    } cases[] = {
        {sys.AddUsbTerminal("1-1", "ttyUSB9", "0403", "6001", "A9XK3L2Q"), advice},
        {sys.AddVirtualTerminal("tty1"), "not a serial port (a terminal of no serial driver)"},
        {sys.AddOtherDevice("mem", "null"), "not a serial port (a device that is no terminal)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.string());
        sys.Number(node, c.folder);
        EXPECT_EQ(DeviceDiagnosis::OpenFailure(node, EACCES, sys.Root()), c.said);
    }
}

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
