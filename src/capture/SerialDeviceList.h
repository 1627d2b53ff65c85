#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace korvane {

// A serial device found on this machine, for the configuration dialog.
struct SerialDeviceEntry {
    std::string path;         // what opening uses: /dev/ttyUSB0, /dev/serial/by-id/...
    std::string description;  // what the user reads: "ttyUSB0 - FTDI FT232R USB UART (0403:6001)"
};

// The serial devices of this machine: USB adapters (with their by-id names, vendor and product),
// ACM modems and the built-in ports the kernel knows a UART for; then the demo link's ports.
// Found in sysfs and /dev/serial/by-id alone: no device is opened, since opening a real UART
// raises and drops DTR and RTS, which a passive monitor must never do. Tests give trees of their
// own for /sys and /dev.
[[nodiscard]] std::vector<SerialDeviceEntry> ListSerialDevices(
    const std::filesystem::path& sysRoot = "/sys", const std::filesystem::path& devRoot = "/dev");

}  // namespace korvane
