#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace korvane {

// What tells a serial device from another that takes its name later, so that a capture whose
// device went away resumes on that device alone, never on a stranger's:
// - a link (a /dev/serial/by-id name, a link of the user's own): the link says which device it
//   is, whatever it points to;
// - a terminal of a USB adapter (/dev/ttyUSB0, /dev/ttyACM0): the adapter's vendor, product and
//   serial number, as sysfs has them ("USB 0403:6001 serial A9XK3L2Q");
// - a built-in port: its place in the device tree.
// A pseudo-terminal has none: its number goes to the next program that asks for one.
class DeviceIdentity {
  public:
    // The identity of what is at `path` now (sysfs under `sysRoot`); nothing while nothing is
    // there, or when nothing that later comes there can be told to be the same device.
    [[nodiscard]] static std::optional<std::string> Of(
        const std::string& path, const std::filesystem::path& sysRoot = "/sys");
    // The identity of the terminal whose sysfs folder is `tty` (/sys/class/tty/ttyUSB0, or where
    // /sys/dev/char/188:0 leads); nothing for a terminal of no device.
    [[nodiscard]] static std::optional<std::string> OfTerminal(const std::filesystem::path& tty);
    // The folder of the USB device above the terminal whose sysfs folder is `tty` (the one with
    // idVendor, idProduct and serial); empty when it is on no USB device.
    [[nodiscard]] static std::filesystem::path UsbDeviceOf(const std::filesystem::path& tty);
};

}  // namespace korvane
