// What tells a serial device from another that later takes its name, from sysfs trees of the
// test's own: no USB adapter is needed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "DeviceIdentity.h"
#include "FakeSysfs.h"
#include "FileImage.h"
#include "PseudoTerminal.h"

namespace korvane {
namespace {

TEST(DeviceIdentity, AnAdapterIsItsVendorProductAndSerialNumberABuiltInPortItsPlace) {
    test::TempDir dir;
    test::FakeSysfs sys(dir / "sys");
    const auto place =
        std::filesystem::canonical(dir.path()) / "sys" / "devices" / "pnp0" / "00:01";
    const struct {
        const char* what;
        std::filesystem::path tty;
        std::optional<std::string> identity;
    } cases[] = {
        {"an adapter", sys.AddUsbTerminal("1-1", "ttyUSB0", "0403", "6001", "A9XK3L2Q"),
         "USB 0403:6001 serial A9XK3L2Q"},
        {"another of the same make",
         sys.AddUsbTerminal("1-2", "ttyUSB1", "0403", "6001", "B7QW2E1R"),
         "USB 0403:6001 serial B7QW2E1R"},
        {"an adapter without a serial number",
         sys.AddUsbTerminal("1-3", "ttyUSB2", "1a86", "7523", ""), "USB 1a86:7523"},
        {"a modem", sys.AddAcmTerminal("1-4", "ttyACM0", "2341", "0043", "7573530303035"),
         "USB 2341:0043 serial 7573530303035"},
        {"a built-in port", sys.AddBuiltInTerminal("pnp0/00:01", "ttyS0"), "at " + place.string()},
        {"a console", sys.AddVirtualTerminal("tty1"), std::nullopt},
        {"nothing there", sys.Root() / "class" / "tty" / "ttyUSB7", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DeviceIdentity::OfTerminal(c.tty), c.identity);
    }
}

// A path's identity: a link's is the link; a terminal's is what sysfs says of its number; a
// pseudo-terminal, a file or nothing has none.
TEST(DeviceIdentity, OfAPathByItsLinkOrItsNumber) {
    test::TempDir dir;
    test::FakeSysfs sys(dir / "sys");
    test::PseudoTerminal pty;
    test::PseudoTerminal adapter;  // a USB adapter's terminal by its number in the tree
    sys.Number(adapter.SlavePath(),
               sys.AddUsbTerminal("1-1", "ttyUSB0", "0403", "6001", "A9XK3L2Q"));
    const auto link = dir / "usb-FTDI_FT232R_A9XK3L2Q-if00-port0";
    std::filesystem::create_symlink(pty.SlavePath(), link);
    const auto dangling = dir / "usb-FTDI_FT232R_B7QW2E1R-if00-port0";
    std::filesystem::create_symlink(dir / "gone", dangling);
    std::ofstream(dir / "file") << "x";
    const struct {
        std::string path;
        std::optional<std::string> identity;
    } cases[] = {
        {link.string(), "link " + link.string()},
        {adapter.SlavePath(), "USB 0403:6001 serial A9XK3L2Q"},
        {pty.SlavePath(), std::nullopt},
        {dangling.string(), std::nullopt},
        {(dir / "file").string(), std::nullopt},
        {(dir / "missing").string(), std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(DeviceIdentity::Of(c.path, sys.Root()), c.identity);
    }
}

}  // namespace
}  // namespace korvane
