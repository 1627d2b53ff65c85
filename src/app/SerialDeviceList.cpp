/*
 * Builds the list of serial devices to offer: the USB and built-in ttys named in sysfs, then the
 * two ends of the demo link, which are added even when no port is found. USB ports get a
 * description read from sysfs, while ttyS ports must first pass HasUart().
 */
#include "SerialDeviceList.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "DemoLink.h"

namespace korvane {

namespace {

namespace fs = std::filesystem;

std::string ReadLine(const fs::path& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// Vendor and product of a USB serial device, found up the sysfs tree from its tty.
std::string UsbDescription(const std::string& name) {
    std::error_code error;
    fs::path device = fs::canonical("/sys/class/tty/" + name + "/device", error);
    // Climbs at most six levels. For ttyUSB0 the path may end in 1-2/1-2:1.0/ttyUSB0, and idVendor
    // is found two levels up, in 1-2. If canonical() failed, error is set and the loop does not
    // start.
    for (int up = 0; !error && up < 6 && !device.empty(); ++up, device = device.parent_path()) {
        if (fs::exists(device / "idVendor", error)) {
            std::string text = ReadLine(device / "manufacturer");
            const std::string product = ReadLine(device / "product");
            text += (text.empty() ? "" : " ") + product;
            return text + " (" + ReadLine(device / "idVendor") + ":" +
                   ReadLine(device / "idProduct") + ")";
        }
    }
    return {};
}

// A built-in port whose UART the kernel knows (not an unused 8250 placeholder).
bool HasUart(const std::string& path) {
    // O_NONBLOCK keeps open() from waiting for a carrier, and O_NOCTTY keeps the port from
    // becoming the controlling terminal. A port that cannot be opened is left out of the list.
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct serial_struct info {};
    const bool known = ::ioctl(fd, TIOCGSERIAL, &info) == 0 && info.type != PORT_UNKNOWN;
    ::close(fd);
    return known;
}

}  // namespace

std::vector<SerialDeviceEntry> ListSerialDevices() {
    std::vector<SerialDeviceEntry> found;
    std::error_code error;
    std::map<std::string, std::string> byId;  // tty name -> by-id path
    // Without this directory the iterator is empty and the ports simply go by their /dev names.
    for (const auto& link : fs::directory_iterator("/dev/serial/by-id", error)) {
        const fs::path target = fs::canonical(link.path(), error);
        if (!error) {
            byId[target.filename().string()] = link.path().string();
        }
    }
    for (const auto& entry : fs::directory_iterator("/sys/class/tty", error)) {
        const std::string name = entry.path().filename().string();
        const bool usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        const bool builtIn = name.rfind("ttyS", 0) == 0;
        if (!usb && !builtIn) {
            continue;
        }
        const std::string path = "/dev/" + name;
        if (builtIn && !HasUart(path)) {
            continue;
        }
        std::string description = name;
        if (const std::string usbText = usb ? UsbDescription(name) : ""; !usbText.empty()) {
            description += " - " + usbText;
        }
        const auto id = byId.find(name);
        // The by-id path is preferred because it stays with the adapter, whereas a ttyUSB number
        // may change when it is plugged in again.
        found.push_back({id != byId.end() ? id->second : path, description});
    }
    found.push_back({DemoLink::kTerminalDevice, "Demo link: terminal to instrument"});
    found.push_back({DemoLink::kInstrumentDevice, "Demo link: instrument to terminal"});
    return found;
}

}  // namespace korvane
