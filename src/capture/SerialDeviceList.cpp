#include "SerialDeviceList.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>

#include "DemoLink.h"
#include "DeviceIdentity.h"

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
std::string UsbDescription(const fs::path& tty) {
    const fs::path device = DeviceIdentity::UsbDeviceOf(tty);
    if (device.empty()) {
        return {};
    }
    std::string text = ReadLine(device / "manufacturer");
    const std::string product = ReadLine(device / "product");
    text += (text.empty() ? "" : " ") + product;
    text += " (" + ReadLine(device / "idVendor") + ":" + ReadLine(device / "idProduct");
    if (const std::string serial = ReadLine(device / "serial"); !serial.empty()) {
        text += ", serial " + serial;
    }
    return text + ")";
}

// A built-in port whose UART the kernel knows (not an unused 8250 placeholder): its sysfs "type"
// is the UART type, 0 for none.
bool HasUart(const fs::path& tty) {
    const std::string type = ReadLine(tty / "type");
    return !type.empty() && type != "0";
}

}  // namespace

std::vector<SerialDeviceEntry> ListSerialDevices(const fs::path& sysRoot, const fs::path& devRoot) {
    std::vector<SerialDeviceEntry> found;
    std::error_code error;
    std::map<std::string, std::string> byId;  // tty name -> by-id path
    for (const auto& link : fs::directory_iterator(devRoot / "serial" / "by-id", error)) {
        const fs::path target = fs::canonical(link.path(), error);
        if (!error) {
            byId[target.filename().string()] = link.path().string();
        }
    }
    std::vector<fs::path> ttys;
    for (const auto& entry : fs::directory_iterator(sysRoot / "class" / "tty", error)) {
        ttys.push_back(entry.path());
    }
    // ttyS2 before ttyS10: by the name's letters, then its number.
    std::sort(ttys.begin(), ttys.end(), [](const fs::path& a, const fs::path& b) {
        const auto split = [](const std::string& name) {
            const auto digits = name.find_first_of("0123456789");
            const std::string letters = name.substr(0, digits);
            const unsigned long number =
                digits == std::string::npos ? 0 : std::strtoul(name.c_str() + digits, nullptr, 10);
            return std::pair{letters, number};
        };
        return split(a.filename().string()) < split(b.filename().string());
    });
    for (const fs::path& tty : ttys) {
        const std::string name = tty.filename().string();
        const bool usb = name.rfind("ttyUSB", 0) == 0 || name.rfind("ttyACM", 0) == 0;
        const bool builtIn = name.rfind("ttyS", 0) == 0;
        if (!usb && !builtIn) {
            continue;
        }
        const std::string path = (devRoot / name).string();
        if (builtIn && !HasUart(tty)) {
            continue;
        }
        // What identifies the port: its path, the adapter's vendor, product and serial number,
        // and the stable name that stays when the adapter returns as another ttyUSB.
        std::string description = path;
        if (const std::string usbText = usb ? UsbDescription(tty) : ""; !usbText.empty()) {
            description += " - " + usbText;
        }
        const auto id = byId.find(name);
        if (id != byId.end()) {
            description += " - " + fs::path(id->second).filename().string();
        }
        found.push_back({id != byId.end() ? id->second : path, description});
    }
    found.push_back({DemoLink::kTerminalDevice, "Demo link: terminal to instrument"});
    found.push_back({DemoLink::kInstrumentDevice, "Demo link: instrument to terminal"});
    return found;
}

}  // namespace korvane
