/*
 * Turns the errno of a failed open into a sentence that names the likely cause and, for
 * permissions, a remedy. OpenFailure picks the branch: a refused serial port has its mode, owner
 * and group gathered into an Access for PermissionDenied, and a busy one goes to InUse. InUse
 * matches two views of /proc by pid, the processes that have the device open and the holders of
 * locks on it. PermissionDenied and LockHolders work from their arguments alone, so they can be
 * tried with made-up values. The system is looked at after the open has failed, so what is
 * reported may have changed since.
 */
#include "DeviceDiagnosis.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <utility>

#include "DeviceKind.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// "crw-rw----", as ls shows a mode.
std::string ModeText(unsigned mode) {
    // The loop runs from bit 8, the owner's read bit, down to bit 0, and (8 - bit) % 3 picks the
    // letter: bit 7 gives index 1, "w". A character device with mode 0660 so becomes "crw-rw----".
    // Set-id and sticky bits are not shown.
    std::string text = S_ISCHR(mode) ? "c" : S_ISDIR(mode) ? "d" : S_ISLNK(mode) ? "l" : "-";
    const char letters[] = "rwx";
    for (int bit = 8; bit >= 0; --bit) {
        text += (mode & (1u << bit)) != 0 ? letters[(8 - bit) % 3] : '-';
    }
    return text;
}

// An id without an entry in the user or group database is shown as its number.
std::string NameOf(const char* name, unsigned id) {
    return name != nullptr ? std::string(name) : std::to_string(id);
}

// The processes other than this one that have `device` open: pid and command name.
std::vector<std::pair<int, std::string>> Openers(const fs::path& device) {
    std::vector<std::pair<int, std::string>> found;
    std::error_code error;
    for (const auto& process : fs::directory_iterator("/proc", error)) {
        const std::string pid = process.path().filename().string();
        // Folders with purely numeric names are processes. This one is left out so that the
        // program never names itself as the one in the way.
        if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos ||
            pid == std::to_string(::getpid())) {
            continue;
        }
        std::error_code fdError;
        // With an error code, a folder that may not be opened, such as another user's fd, gives an
        // empty loop instead of an exception, and the search goes on.
        for (const auto& fd : fs::directory_iterator(process.path() / "fd", fdError)) {
            std::error_code linkError;
            // The link's text is compared as it stands, so the caller has to pass a canonical
            // path; a symbolic link to the device would match nothing.
            if (fs::read_symlink(fd.path(), linkError) == device && !linkError) {
                std::ifstream comm(process.path() / "comm");
                std::string name;
                std::getline(comm, name);
                found.emplace_back(std::stoi(pid), name.empty() ? "a program" : name);
                // One matching descriptor is enough; going on would list a process once for every
                // descriptor it has on the device.
                break;
            }
        }
    }
    // Sorted by pid, as pairs compare their first member first, so the text does not depend on the
    // order in which /proc lists them.
    std::sort(found.begin(), found.end());
    return found;
}

std::string Named(const std::pair<int, std::string>& process) {
    return process.second + " (pid " + std::to_string(process.first) + ")";
}

}  // namespace

std::string DeviceDiagnosis::OpenFailure(const std::string& path, int error,
                                         const fs::path& sysRoot) {
    switch (error) {
        case ENOENT:
        case ENXIO:
        case ENODEV:
            return "no such device";
        case EACCES:
        case EPERM: {
            struct stat info {};
            // stat follows symbolic links, so the mode and owner are those of the device itself.
            // It fails too when a folder on the way may not be searched, and then there is nothing
            // more to tell.
            if (::stat(path.c_str(), &info) != 0) {
                return "permission denied";
            }
            // Who may change a file's group or mode is told of serial ports alone: of anything
            // else (a file of the system's, another user's terminal), only what it is.
            const DeviceKind kind = DeviceKind::Of(path, sysRoot);
            if (kind.What() == DeviceKind::Kind::Unknown) {
                return "permission denied (" + ModeText(info.st_mode) + ")";
            }
            if (kind.What() != DeviceKind::Kind::SerialPort) {
                return kind.Refusal();
            }
            Access access;
            access.kernelName = kind.SysfsFolder().filename().string();
            access.mode = info.st_mode;
            access.owner = info.st_uid;
            // The entry lies in storage that a later lookup may overwrite, so its name is copied
            // before anything else is looked up.
            const passwd* owner = ::getpwuid(info.st_uid);
            access.ownerName = NameOf(owner != nullptr ? owner->pw_name : nullptr, info.st_uid);
            access.group = info.st_gid;
            const group* entry = ::getgrgid(info.st_gid);
            access.groupName = NameOf(entry != nullptr ? entry->gr_name : nullptr, info.st_gid);
            std::error_code ignored;
            // The advice names the real device node instead of a link to it; when the path cannot
            // be resolved, the result is empty and the path is used as given.
            const fs::path device = fs::canonical(path, ignored);
            return PermissionDenied(device.empty() ? path : device.string(), access);
        }
        case EBUSY:
            return InUse(path);
        default:
            return std::strerror(error);
    }
}

std::string DeviceDiagnosis::PermissionDenied(const std::string& path, const Access& access) {
    constexpr unsigned kGroupReadWrite = S_IRGRP | S_IWGRP;
    constexpr unsigned kOtherReadWrite = S_IROTH | S_IWOTH;
    const bool rootGroup = access.group == 0 || access.groupName == "root";
    // Both bits must be set: 0640 leaves 0040 after masking and falls through to the other advice.
    // Root's group is excluded because joining it would grant far more than the port. This test
    // comes first, so a 0666 port of group dialout gets the group advice as well.
    if ((access.mode & kGroupReadWrite) == kGroupReadWrite && !rootGroup) {
        const std::string& group = access.groupName;
        return "permission denied: add the user to the " + group + " group: sudo usermod -aG " +
               group + " $USER, then log in again";
    }
    const std::string seen =
        " (" + ModeText(access.mode) + " " + access.ownerName + " " + access.groupName + ")";
    // Reached with a mode such as 0666 and root's group: the permission bits do not explain the
    // refusal, so changing them would not help.
    if ((access.mode & kOtherReadWrite) == kOtherReadWrite) {
        return "permission denied although every user may read and write " + path + seen +
               ": a security module or an access list refuses it";
    }
    const std::string who = access.owner == 0 || access.ownerName == "root"
                                ? "only root may open "
                                : "only " + access.ownerName + " and root may open ";
    const std::string name =
        access.kernelName.empty() ? fs::path(path).filename().string() : access.kernelName;
    return "permission denied: " + who + path + seen +
           ". A udev rule gives it a group that may read and write it, such as SUBSYSTEM==\"tty\", "
           "KERNEL==\"" +
           name +
           "\", GROUP=\"dialout\", MODE=\"0660\" in /etc/udev/rules.d/99-serial.rules; or, until "
           "it is plugged in again, sudo chgrp dialout " +
           path + " && sudo chmod g+rw " + path +
           ". Then add the user to that group: sudo usermod -aG dialout $USER, and log in again";
}

std::vector<int> DeviceDiagnosis::LockHolders(const std::string& locks, unsigned major,
                                              unsigned minor, unsigned long inode) {
    // "1: FLOCK  ADVISORY  WRITE 857 00:1b:3 0 EOF"; a waiter's line has "->" after its number.
    std::vector<int> holders;
    std::istringstream lines(locks);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::vector<std::string> words{std::istream_iterator<std::string>(fields),
                                       std::istream_iterator<std::string>()};
        // Split at blanks, the pid is word 4 and the file word 5, so a shorter line has nothing to
        // compare. A waiter's "->" would shift both by one.
        if (words.size() < 6 || words[1] == "->") {
            continue;
        }
        unsigned fileMajor = 0;
        unsigned fileMinor = 0;
        unsigned long fileInode = 0;
        char tail = 0;
        // Major and minor are hexadecimal, the inode decimal: "00:1b:3" reads as 0, 27 and 3. The
        // trailing %c must find nothing; a count of 4 means that the word goes on after the inode.
        if (std::sscanf(words[5].c_str(), "%x:%x:%lu%c", &fileMajor, &fileMinor, &fileInode,
                        &tail) != 3 ||
            fileMajor != major || fileMinor != minor || fileInode != inode) {
            continue;
        }
        char* end = nullptr;
        const long pid = std::strtol(words[4].c_str(), &end, 10);
        // Open file description locks are listed with pid -1, which the lower bound drops; the
        // upper bound keeps the cast to int exact.
        if (*end == '\0' && pid > 0 && pid <= 0x7fffffff) {
            holders.push_back(static_cast<int>(pid));
        }
    }
    return holders;
}

std::string DeviceDiagnosis::InUse(const std::string& path) {
    std::error_code error;
    const fs::path device = fs::canonical(path, error);
    struct stat info {};
    if (error || ::stat(device.c_str(), &info) != 0) {
        return "in use by another program";
    }
    const auto openers = Openers(device);
    // The list identifies a locked file by the filesystem it lies on and its inode, hence st_dev
    // below and not st_rdev, the terminal's own number.
    std::ifstream lockFile("/proc/locks");
    const std::string locks{std::istreambuf_iterator<char>(lockFile),
                            std::istreambuf_iterator<char>()};
    // A lock outlives the process that took it while another keeps the file open: the holder
    // named is one that has the device open still.
    for (const int holder : LockHolders(locks, ::major(info.st_dev), ::minor(info.st_dev),
                                        static_cast<unsigned long>(info.st_ino))) {
        const auto found = std::find_if(openers.begin(), openers.end(),
                                        [holder](const auto& p) { return p.first == holder; });
        if (found != openers.end()) {
            return "in use by " + Named(*found);
        }
    }
    if (openers.empty()) {
        return "in use by another program";
    }
    // Joined as in a sentence: three openers read "in use by a (pid 1), b (pid 2) and c (pid 3)".
    std::string text = "in use by " + Named(openers.front());
    for (std::size_t i = 1; i < openers.size(); ++i) {
        text += (i + 1 == openers.size() ? " and " : ", ") + Named(openers[i]);
    }
    return text;
}

}  // namespace korvane
