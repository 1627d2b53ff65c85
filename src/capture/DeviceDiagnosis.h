#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

// Why a serial device cannot be opened, in words that say what to do about it.
class DeviceDiagnosis {
  public:
    // Who may open a device: its mode and its owner and group.
    struct Access {
        unsigned mode = 0;  // st_mode: the file type and the permission bits
        unsigned owner = 0;
        std::string ownerName;
        unsigned group = 0;
        std::string groupName;
        std::string kernelName;  // the terminal's own name (ttyUSB0); empty: the path's file name
    };

    // For an open() that failed with `error`: "no such device"; for a permission denied what
    // PermissionDenied says of a serial port, and of anything else that it is not a serial port
    // (as DeviceKind tells from sysfs under `sysRoot`); "in use by ..." as InUse says.
    [[nodiscard]] static std::string OpenFailure(const std::string& path, int error,
                                                 const std::filesystem::path& sysRoot = "/sys");
    // "permission denied: add the user to the dialout group: sudo usermod -aG dialout $USER, then
    // log in again" when the device's group may read and write it and is not root's; otherwise
    // who alone may open it, and how a udev rule or the device's group lets a group open it.
    [[nodiscard]] static std::string PermissionDenied(const std::string& path,
                                                      const Access& access);
    // "in use by flock (pid 1234)" naming the process that holds the device's lock; when no
    // holder can be told (the terminal's exclusive mode has none), every process that has the
    // device open ("in use by socat (pid 857) and cat (pid 900)"); else "in use by another
    // program". Only the user's own processes can be looked into.
    [[nodiscard]] static std::string InUse(const std::string& path);
    // The processes that hold a lock on the file with `inode` on the device `major`:`minor`, as
    // /proc/locks (its text in `locks`) lists them; waiters and holders without a process (open
    // file description locks) are left out.
    [[nodiscard]] static std::vector<int> LockHolders(const std::string& locks, unsigned major,
                                                      unsigned minor, unsigned long inode);
};

}  // namespace korvane
