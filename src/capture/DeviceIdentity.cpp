/*
 * Derives a text that tells one serial port from another by its link, its USB ids or its place in
 * sysfs instead of by its terminal number. Of decides between a link, identified by its own path,
 * and a device node, which OfTerminal describes from its sysfs folder with the help of
 * UsbDeviceOf. An empty optional means that no identity can be given.
 */
#include "DeviceIdentity.h"

#include <sys/stat.h>

#include <fstream>

#include "DeviceKind.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

// A USB interface and its serial port's device lie at most this far below the USB device.
constexpr int kLevelsUpToUsb = 6;

std::string FirstLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

}  // namespace

std::optional<std::string> DeviceIdentity::Of(const std::string& path, const fs::path& sysRoot) {
    struct stat link {};
    struct stat target {};
    // lstat looks at the path itself and stat at what it leads to, so a link whose target is gone
    // has no identity.
    if (path.empty() || ::lstat(path.c_str(), &link) != 0 || ::stat(path.c_str(), &target) != 0) {
        return std::nullopt;
    }
    if (S_ISLNK(link.st_mode)) {
        return "link " + path;
    }
    const DeviceKind kind = DeviceKind::Of(path, sysRoot);
    if (kind.What() != DeviceKind::Kind::SerialPort) {
        return std::nullopt;
    }
    return OfTerminal(kind.SysfsFolder());
}

std::optional<std::string> DeviceIdentity::OfTerminal(const fs::path& tty) {
    std::error_code error;
    const fs::path device = fs::canonical(tty / "device", error);
    if (error) {
        return std::nullopt;
    }
    if (const fs::path usb = UsbDeviceOf(tty); !usb.empty()) {
        std::string text =
            "USB " + FirstLine(usb / "idVendor") + ":" + FirstLine(usb / "idProduct");
        // A missing or empty serial file reads as an empty line, and the text then ends with the
        // vendor and product ids.
        if (const std::string serial = FirstLine(usb / "serial"); !serial.empty()) {
            text += " serial " + serial;
        }
        return text;
    }
    return "at " + device.string();
}

fs::path DeviceIdentity::UsbDeviceOf(const fs::path& tty) {
    std::error_code error;
    fs::path device = fs::canonical(tty / "device", error);
    for (int up = 0; !error && up < kLevelsUpToUsb && !device.empty();
         ++up, device = device.parent_path()) {
        // The nearest folder with an idVendor wins; a hub further up has one too and would be the
        // wrong device. The starting folder counts as the first of the levels.
        if (fs::exists(device / "idVendor", error)) {
            return device;
        }
    }
    return {};
}

}  // namespace korvane
