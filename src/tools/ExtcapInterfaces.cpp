/*
 * Writes the lines an extcap program prints to describe itself: its version, its interfaces, their
 * link type and the options of one interface. The constructor keeps the device list,
 * WriteInterfaces turns it into interface names, and Named parses such a name back into a kind and
 * a device path without consulting the list. WriteConfig varies its output by that kind. The
 * option numbers tie value lines to their arg line, so the two have to be changed together.
 */
#include "ExtcapInterfaces.h"

#include <string_view>

#include "DemoLink.h"
#include "FrameOptions.h"
#include "LineSettings.h"
#include "PortState.h"
#include "RtacSerial.h"

namespace korvane::kovtool {

namespace {

// Text inside a sentence's braces: a brace would end the field early.
std::string Field(std::string text) {
    // Braces are replaced one for one, so "USB {A}" is shown as "USB (A)".
    for (char& c : text) {
        if (c == '{') {
            c = '(';
        } else if (c == '}') {
            c = ')';
        }
    }
    return text;
}

// Writes one choice of a selector. Value and display both pass through Field, so callers hand over
// raw text; the default mark is written only for the preselected choice.
void Value(std::ostream& out, int arg, const std::string& value, const std::string& display,
           bool isDefault) {
    out << "value {arg=" << arg << "}{value=" << Field(value) << "}{display=" << Field(display)
        << "}" << (isDefault ? "{default=true}" : "") << "\n";
}

}  // namespace

ExtcapInterfaces::ExtcapInterfaces(std::vector<SerialDeviceEntry> devices) {
    for (SerialDeviceEntry& entry : devices) {
        // The demo link's two ports are offered as one interface of its own, so they appear
        // neither as devices nor among Channel 2's choices.
        if (entry.path != DemoLink::kTerminalDevice && entry.path != DemoLink::kInstrumentDevice) {
            devices_.push_back(std::move(entry));
        }
    }
}

std::optional<ExtcapInterface> ExtcapInterfaces::Named(const std::string& value) {
    if (value == kChosenValue) {
        return ExtcapInterface{ExtcapInterface::Kind::Chosen, value, {}, {}};
    }
    if (value == kDemoValue) {
        return ExtcapInterface{ExtcapInterface::Kind::Demo, value, {}, {}};
    }
    const std::string_view prefix = kDevicePrefix;
    // The path has to start with a slash and have at least one more character; the size test also
    // keeps value[prefix.size()] in range. With the 8-character prefix, "korvane:/dev/ttyS0" gives
    // the device "/dev/ttyS0", while "korvane:/" and "korvane:ttyS0" name nothing.
    if (value.size() > prefix.size() + 1 && value.compare(0, prefix.size(), prefix) == 0 &&
        value[prefix.size()] == '/') {
        return ExtcapInterface{
            ExtcapInterface::Kind::Device, value, {}, value.substr(prefix.size())};
    }
    return std::nullopt;
}

void ExtcapInterfaces::WriteVersion(std::ostream& out) {
    out << "extcap {version=" << KORVANE_VERSION << "}\n";
}

void ExtcapInterfaces::WriteInterfaces(std::ostream& out) const {
    WriteVersion(out);
    for (const SerialDeviceEntry& entry : devices_) {
        out << "interface {value=" << Field(kDevicePrefix + entry.path)
            << "}{display=Korvane serial: " << Field(entry.description) << "}\n";
    }
    out << "interface {value=" << kDemoValue
        << "}{display=Korvane serial: demo link (terminal and instrument)}\n";
    out << "interface {value=" << kChosenValue
        << "}{display=Korvane serial: the devices given in the options}\n";
}

void ExtcapInterfaces::WriteDlts(std::ostream& out) {
    out << "dlt {number=" << rtacSerial::kLinkType
        << "}{name=RTAC_SERIAL}{display=RTAC serial: serial line events}\n";
}

void ExtcapInterfaces::WriteConfig(const ExtcapInterface& interface, std::ostream& out) const {
    // A default LineSettings decides the preselected choices below, so the dialog follows a change
    // of those defaults.
    const LineSettings defaults;
    out << "arg {number=0}{call=--speed}{display=Speed}{type=integer}{range=1,4000000}{default="
        << defaults.baudRate << "}{tooltip=Bits per second of both channels}\n";
    out << "arg {number=1}{call=--data-bits}{display=Data bits}{type=selector}\n";
    for (int bits = 5; bits <= 8; ++bits) {
        Value(out, 1, std::to_string(bits), std::to_string(bits), bits == defaults.byteSize);
    }
    out << "arg {number=2}{call=--parity}{display=Parity}{type=selector}\n";
    const char* const parities[] = {"None", "Odd", "Even", "Mark", "Space"};
    for (int code = 0; code < 5; ++code) {
        // The code indexes both the letters and the names: 1 gives O and Odd. Both orders have to
        // match the coding of LineSettings::parity, or the wrong choice is marked as the default.
        Value(out, 2, std::string(1, "NOEMS"[code]), parities[code], code == defaults.parity);
    }
    out << "arg {number=3}{call=--stop-bits}{display=Stop bits}{type=selector}{tooltip="
        << kStopBitsRule << "}\n";
    const char* const stops[] = {"1", "1.5", "2"};
    for (int code = 0; code < 3; ++code) {
        // The code is not the number of bits: 0 stands for 1, 1 for 1.5 and 2 for 2 stop bits.
        Value(out, 3, stops[code], stops[code], code == defaults.stopBits);
    }
    // Channel 1's device is asked for only where the interface does not fix it. Number 5 appears
    // in both branches, of which at most one is written; the demo link gets neither.
    if (interface.kind == ExtcapInterface::Kind::Chosen) {
        out << "arg {number=4}{call=--device1}{display=Channel 1 device}{type=string}"
               "{required=true}{tooltip=The device of Channel 1 (COM1), a path such as "
               "/dev/serial/by-id/...}\n";
        out << "arg {number=5}{call=--device2}{display=Channel 2 device}{type=string}"
               "{tooltip=The device of Channel 2 (COM2); none when empty}\n";
    } else if (interface.kind == ExtcapInterface::Kind::Device) {
        out << "arg {number=5}{call=--device2}{display=Channel 2 device}{type=selector}"
               "{tooltip=The device of Channel 2 (COM2): the other direction of the link}\n";
        Value(out, 5, "none", "None (Channel 1 alone)", true);
        for (const SerialDeviceEntry& entry : devices_) {
            // Channel 1 already has this device, so it is not offered for Channel 2.
            if (entry.path != interface.device) {
                Value(out, 5, entry.path, entry.description, false);
            }
        }
    }
    out << "arg {number=6}{call=--no-detect}{display=No protocol detection}{type=boolflag}"
           "{tooltip=Line errors do not make the channel look for the line's settings}\n";
    out << "arg {number=7}{call=--no-resume}{display=End with a lost port}{type=boolflag}"
           "{tooltip=A port that vanishes ends its channel's capture instead of waiting for the "
           "device to come back}\n";
    out << "arg {number=8}{call=--dsr}{display=Record DSR changes}{type=boolflag}\n";
    out << "arg {number=9}{call=--cts}{display=Record CTS changes}{type=boolflag}\n";
    out << "arg {number=10}{call=--protocol}{display=Protocol}{type=selector}"
           "{tooltip=Each frame of the protocol is one packet, so that Wireshark's decoders see "
           "whole frames (Decode As: rtacser.data as Modbus RTU)}\n";
    Value(out, 10, "none", "None (a packet per read)", true);
    // Custom is not in the list: FrameArguments::Parse refuses it without a --frame-spec file, and
    // no option here asks for one.
    for (const auto protocol : {FrameOptions::Protocol::ModbusRtu,
                                FrameOptions::Protocol::ModbusAscii, FrameOptions::Protocol::Dnp3,
                                FrameOptions::Protocol::Iec101, FrameOptions::Protocol::Iec103,
                                FrameOptions::Protocol::Mstp, FrameOptions::Protocol::Nmea,
                                FrameOptions::Protocol::Lines, FrameOptions::Protocol::Silence}) {
        Value(out, 10, FrameOptions::NameOf(protocol), FrameOptions::NameOf(protocol), false);
    }
    out << "arg {number=11}{call=--master}{display=Master's channel}{type=selector}"
           "{tooltip=The channel whose bytes are sent (TX start, outbound)}\n";
    Value(out, 11, "1", "Channel 1", true);
    Value(out, 11, "2", "Channel 2", false);
    out << "arg {number=12}{call=--link-address}{display=IEC 101 link address}{type=selector}"
           "{tooltip=Bytes of an IEC 60870-5-101 link address}\n";
    Value(out, 12, "1", "1 byte", true);
    Value(out, 12, "2", "2 bytes", false);
}

}  // namespace korvane::kovtool
