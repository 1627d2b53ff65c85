// The device list comes from sysfs and /dev/serial/by-id alone: a fake tree of both stands in
// for the machine, and nothing in it can be opened as a device.
#include <gtest/gtest.h>

#include <fstream>

#include "DemoLink.h"
#include "FileImage.h"
#include "SerialDeviceList.h"

namespace korvane {
namespace {

void WriteText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text << "\n";
}

TEST(SerialDeviceList, BuiltFromSysfsAloneWithUartsUsbNamesAndStableLinks) {
    test::TempDir dir;
    const auto sys = dir / "sys";
    const auto dev = dir / "dev";
    const auto tty = sys / "class" / "tty";
    WriteText(tty / "ttyS0" / "type", "4");  // a 16550A
    WriteText(tty / "ttyS1" / "type", "0");  // a placeholder without a UART
    WriteText(tty / "ttyS10" / "type", "4");
    WriteText(tty / "tty1" / "dev", "4:1");  // a console: never listed
    const auto usb = sys / "devices" / "usb1" / "1-1";
    WriteText(usb / "idVendor", "0403");
    WriteText(usb / "idProduct", "6001");
    WriteText(usb / "manufacturer", "FTDI");
    WriteText(usb / "product", "FT232R USB UART");
    WriteText(usb / "serial", "A1B2C3");
    std::filesystem::create_directories(usb / "1-1:1.0" / "ttyUSB0");
    std::filesystem::create_directories(tty / "ttyUSB0");
    std::filesystem::create_directory_symlink(usb / "1-1:1.0" / "ttyUSB0",
                                              tty / "ttyUSB0" / "device");
    std::filesystem::create_directories(dev / "serial" / "by-id");
    WriteText(dev / "ttyUSB0", "");  // a plain file: opening it as a port would fail
    std::filesystem::create_symlink("../../ttyUSB0",
                                    dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2C3-if00-port0");

    const auto devices = ListSerialDevices(sys, dev);
    ASSERT_EQ(devices.size(), 5u);
    EXPECT_EQ(devices[0].path, (dev / "ttyS0").string());
    EXPECT_EQ(devices[0].description, (dev / "ttyS0").string());
    EXPECT_EQ(devices[1].path, (dev / "ttyS10").string());
    EXPECT_EQ(devices[2].path,
              (dev / "serial" / "by-id" / "usb-FTDI_FT232R_A1B2C3-if00-port0").string());
    EXPECT_EQ(devices[2].description, (dev / "ttyUSB0").string() +
                                          " - FTDI FT232R USB UART (0403:6001, serial A1B2C3) - "
                                          "usb-FTDI_FT232R_A1B2C3-if00-port0");
    EXPECT_EQ(devices[3].path, DemoLink::kTerminalDevice);
    EXPECT_EQ(devices[4].path, DemoLink::kInstrumentDevice);
}

}  // namespace
}  // namespace korvane
