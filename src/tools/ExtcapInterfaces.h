#pragma once

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "SerialDeviceList.h"

namespace korvane::kovtool {

// One interface of the Wireshark capture source.
struct ExtcapInterface {
    enum class Kind { Device, Demo, Chosen };
    Kind kind = Kind::Device;
    std::string value;    // "korvane:/dev/serial/by-id/usb-...", "korvane:demo", "korvane"
    std::string display;  // what Wireshark's capture dialog shows
    std::string device;   // Channel 1's device, for a device's interface
};

// The interfaces the Wireshark capture source offers and its answers to Wireshark's questions
// about them. An interface for each serial device of this machine, by the stable name the Config
// dialog lists it under (Channel 1 captures it; Channel 2 is chosen in the options), one for the
// demo link, and one whose two devices are both given in the options (any device, a
// pseudo-terminal say).
class ExtcapInterfaces {
  public:
    static constexpr const char* kChosenValue = "korvane";
    static constexpr const char* kDemoValue = "korvane:demo";
    static constexpr const char* kDevicePrefix = "korvane:";

    explicit ExtcapInterfaces(std::vector<SerialDeviceEntry> devices);

    // The interface that `value` names; a device's interface also when the device is not there
    // (now): opening it says what is wrong.
    [[nodiscard]] static std::optional<ExtcapInterface> Named(const std::string& value);

    // "extcap {version=...}{help=...}" and an "interface {value=...}{display=...}" line each.
    void WriteInterfaces(std::ostream& out) const;
    // The link type of every interface: 250 (RTAC serial).
    static void WriteDlts(std::ostream& out);
    // The options of `interface` as "arg" and "value" lines.
    void WriteConfig(const ExtcapInterface& interface, std::ostream& out) const;
    // The "extcap" line alone.
    static void WriteVersion(std::ostream& out);

  private:
    std::vector<SerialDeviceEntry> devices_;  // without the demo link's ports
};

}  // namespace korvane::kovtool
