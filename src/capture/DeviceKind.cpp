/*
 * Sorts a path into a kind from its file status and, for a character device, from sysfs, so
 * nothing is opened to find out. Of fills in the kind plus the detail that goes with it: a file
 * type for OtherFile, a sysfs folder for SerialPort. MayOpen and Refusal then work from that
 * stored result alone and never look at the path again, so a device that changes later needs a new
 * call to Of.
 */
#include "DeviceKind.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace korvane {

namespace {

namespace fs = std::filesystem;

// The kernel numbers the program sides of its pseudo-terminals with these majors, and keeps no
// sysfs entry for them.
constexpr unsigned kFirstPtyMajor = 136;
constexpr unsigned kLastPtyMajor = 143;

}  // namespace

DeviceKind DeviceKind::Of(const std::string& path, const fs::path& sysRoot) {
    DeviceKind found;
    struct stat info {};
    // stat follows symbolic links, so a by-id link is judged by the device it leads to. Every
    // failure, a denied folder as much as an absent name, leaves the kind at Missing.
    if (path.empty() || ::stat(path.c_str(), &info) != 0) {
        return found;
    }
    if (S_ISDIR(info.st_mode)) {
        found.kind_ = Kind::Directory;
    } else if (S_ISREG(info.st_mode)) {
        found.kind_ = Kind::RegularFile;
    } else if (!S_ISCHR(info.st_mode)) {
        found.kind_ = Kind::OtherFile;
        found.fileType_ = S_ISFIFO(info.st_mode)   ? "a FIFO"
                          : S_ISSOCK(info.st_mode) ? "a socket"
                          : S_ISBLK(info.st_mode)  ? "a block device"
                                                   : "no device";
    } else {
        const unsigned major = ::major(info.st_rdev);
        const unsigned minor = ::minor(info.st_rdev);
        std::error_code error;
        // Device number 188:0 gives sysRoot/dev/char/188:0, a link that canonical resolves to the
        // device's own folder; it sets the error when there is no such entry.
        const fs::path entry =
            sysRoot / "dev" / "char" / (std::to_string(major) + ":" + std::to_string(minor));
        const fs::path folder = fs::canonical(entry, error);
        if (error) {
            // Without a sysfs entry only the major number is left to go by: 136:3 is a
            // pseudo-terminal, 200:0 stays Unknown.
            found.kind_ = major >= kFirstPtyMajor && major <= kLastPtyMajor ? Kind::PseudoTerminal
                                                                            : Kind::Unknown;
        } else if (const fs::path subsystem = fs::canonical(folder / "subsystem", error);
                   error || subsystem.filename() != "tty") {
            found.kind_ = Kind::OtherDevice;
        } else if (!fs::exists(folder / "device", error)) {
            found.kind_ = Kind::Terminal;  // a virtual one: no driver's device under it
        } else {
            found.kind_ = Kind::SerialPort;
            found.folder_ = folder;
        }
    }
    return found;
}

bool DeviceKind::MayOpen() const {
    switch (kind_) {
        case Kind::Missing:
        case Kind::SerialPort:
        case Kind::PseudoTerminal:
        case Kind::Terminal:
        // PosixSerialPort::Open still checks an opened descriptor with isatty, so an undetermined
        // device is settled there.
        case Kind::Unknown:
            return true;
        case Kind::OtherDevice:
        case Kind::Directory:
        case Kind::RegularFile:
        case Kind::OtherFile:
            return false;
    }
    return false;
}

std::string DeviceKind::Refusal() const {
    std::string what;
    switch (kind_) {
        case Kind::PseudoTerminal:
            what = "a pseudo-terminal";
            break;
        case Kind::Terminal:
            what = "a terminal of no serial driver";
            break;
        case Kind::OtherDevice:
            what = "a device that is no terminal";
            break;
        case Kind::Directory:
            what = "a directory";
            break;
        case Kind::RegularFile:
            what = "a regular file";
            break;
        case Kind::OtherFile:
            what = fileType_;
            break;
        case Kind::Missing:
        case Kind::SerialPort:
        case Kind::Unknown:
            return "not a serial port";
    }
    return "not a serial port (" + what + ")";
}

}  // namespace korvane
