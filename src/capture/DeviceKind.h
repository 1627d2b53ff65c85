#pragma once

#include <filesystem>
#include <string>

namespace korvane {

// What a path names, as far as capturing from it goes: a serial port (a terminal that a serial or
// USB-serial driver owns), a pseudo-terminal, another terminal, another device, or a file. Told
// from the file's type and, for a device, from what sysfs says of its number
// (sysRoot/dev/char/MAJOR:MINOR), without opening anything.
class DeviceKind {
  public:
    enum class Kind {
        Missing,         // nothing there, or nothing that can be looked at
        SerialPort,      // a terminal of a serial or USB-serial driver
        PseudoTerminal,  // a pseudo-terminal's program side (/dev/pts/N)
        Terminal,        // a terminal of no driver of a device: a console, /dev/tty
        OtherDevice,     // a device that is no terminal (/dev/null)
        Unknown,         // a device that sysfs says nothing of
        Directory,
        RegularFile,
        OtherFile,  // a FIFO, a socket, a block device
    };

    [[nodiscard]] static DeviceKind Of(const std::string& path,
                                       const std::filesystem::path& sysRoot = "/sys");

    [[nodiscard]] Kind What() const { return kind_; }
    // A serial port's folder in sysfs (.../tty/ttyUSB0), where its driver's device is found.
    [[nodiscard]] const std::filesystem::path& SysfsFolder() const { return folder_; }
    // Whether opening it may find a terminal. Files, folders and devices that are no terminal are
    // refused before anything opens them; a missing path is left to the open to tell.
    [[nodiscard]] bool MayOpen() const;
    // Why it is no port to capture from: "not a serial port (a regular file)".
    [[nodiscard]] std::string Refusal() const;

  private:
    Kind kind_ = Kind::Missing;
    std::string fileType_;  // for OtherFile: "a FIFO"
    std::filesystem::path folder_;
};

}  // namespace korvane
