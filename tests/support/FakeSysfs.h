#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace korvane::test {

// A sysfs tree of a test's own, laid out as the kernel lays out its terminals: a terminal's
// folder .../tty/NAME with `subsystem` and (for a terminal of a device) `device` links, the USB
// device above a USB adapter's terminal with its idVendor, idProduct and serial, and the
// dev/char/MAJOR:MINOR links by which a device node's number finds its folder.
class FakeSysfs {
  public:
    explicit FakeSysfs(std::filesystem::path root) : root_(std::move(root)) {}

    [[nodiscard]] const std::filesystem::path& Root() const { return root_; }

    // A USB adapter on USB port `port` (1-1) whose serial port's terminal is `name` (ttyUSB0);
    // an empty serial leaves the file out. Returns the terminal's folder.
    std::filesystem::path AddUsbTerminal(const std::string& port, const std::string& name,
                                         const std::string& vendor, const std::string& product,
                                         const std::string& serial) {
        const auto usb = root_ / "devices" / "pci0000:00" / "usb1" / port;
        Write(usb / "idVendor", vendor);
        Write(usb / "idProduct", product);
        if (!serial.empty()) {
            Write(usb / "serial", serial);
        }
        const auto portDevice = usb / (port + ":1.0") / name;
        return AddTerminal(portDevice / "tty" / name, portDevice);
    }
    // A modem's (CDC ACM) terminal `name`, whose device is the USB interface itself.
    std::filesystem::path AddAcmTerminal(const std::string& port, const std::string& name,
                                         const std::string& vendor, const std::string& product,
                                         const std::string& serial) {
        const auto usb = root_ / "devices" / "pci0000:00" / "usb1" / port;
        Write(usb / "idVendor", vendor);
        Write(usb / "idProduct", product);
        Write(usb / "serial", serial);
        const auto interface = usb / (port + ":1.0");
        return AddTerminal(interface / "tty" / name, interface);
    }
    // A built-in port's terminal `name` under the device `place` (relative to devices/).
    std::filesystem::path AddBuiltInTerminal(const std::string& place, const std::string& name) {
        const auto device = root_ / "devices" / place;
        return AddTerminal(device / "tty" / name, device);
    }
    // A terminal of no device (a console).
    std::filesystem::path AddVirtualTerminal(const std::string& name) {
        return AddTerminal(root_ / "devices" / "virtual" / "tty" / name, {});
    }
    // A device that is no terminal (of the subsystem `subsystem`, such as mem).
    std::filesystem::path AddOtherDevice(const std::string& subsystem, const std::string& name) {
        const auto folder = root_ / "devices" / "virtual" / subsystem / name;
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root_ / "class" / subsystem);
        std::filesystem::create_directory_symlink(root_ / "class" / subsystem,
                                                  folder / "subsystem");
        return folder;
    }
    // The device number of the node at `node` leads to `folder`.
    void Number(const std::filesystem::path& node, const std::filesystem::path& folder) {
        struct stat info {};
        ::stat(node.c_str(), &info);
        const auto entry =
            root_ / "dev" / "char" /
            (std::to_string(::major(info.st_rdev)) + ":" + std::to_string(::minor(info.st_rdev)));
        std::filesystem::create_directories(entry.parent_path());
        std::filesystem::remove(entry);
        std::filesystem::create_directory_symlink(folder, entry);
    }

  private:
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path) << text << "\n";
    }
    std::filesystem::path AddTerminal(const std::filesystem::path& folder,
                                      const std::filesystem::path& device) {
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(root_ / "class" / "tty");
        std::filesystem::create_directory_symlink(root_ / "class" / "tty", folder / "subsystem");
        if (!device.empty()) {
            std::filesystem::create_directory_symlink(device, folder / "device");
        }
        return folder;
    }

    std::filesystem::path root_;
};

}  // namespace korvane::test
