#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace korvane {

struct CustomFraming;

// How a capture is cut into frames and read.
struct FrameOptions {
    enum class Protocol {
        ModbusRtu,
        Nmea,
        Lines,
        Silence,
        ModbusAscii,
        Dnp3,
        Iec101,
        Iec103,
        Custom,
        Mstp
    };
    Protocol protocol = Protocol::ModbusRtu;
    // The silence that ends a frame of the silence-only protocol (and, when given, of Modbus RTU
    // instead of its 3.5 character times): in microseconds or in character times.
    std::optional<std::int64_t> gapMicroseconds;
    std::optional<double> gapCharacters;
    // The master's channel (0 for Channel 1, 1 for Channel 2); its frames are requests, the
    // other channel's responses. A capture of one port (a two-wire line) tells them apart by
    // content and turn.
    int masterChannel = 0;
    // A request with no response within this time is "no response".
    std::int64_t timeoutMicroseconds = 1'000'000;
    // Bytes of an IEC 60870-5-101 link address, 1 or 2 (IEC 60870-5-103's is always 1).
    int linkAddressSize = 1;
    // The framing of the custom protocol, as its description's text says it (CustomFraming's
    // syntax) and as read from it; none while the text is wrong.
    std::string customText;
    std::shared_ptr<const CustomFraming> custom;

    // "modbus-rtu", "nmea", "lines", "silence", "modbus-ascii", "dnp3", "iec101", "iec103",
    // "custom", "mstp"; nullopt for another name.
    [[nodiscard]] static std::optional<Protocol> ProtocolNamed(const std::string& name);
    [[nodiscard]] static const char* NameOf(Protocol protocol);
    // Whether frames of the protocol carry Modbus messages, read and paired as Modbus RTU's.
    [[nodiscard]] static bool CarriesModbus(Protocol protocol) {
        return protocol == Protocol::ModbusRtu || protocol == Protocol::ModbusAscii;
    }
    // Reads `text` as the custom framing's description into customText and custom; false with
    // `problem` for a wrong one (the options are left as they were).
    [[nodiscard]] bool DescribeCustom(const std::string& text, std::string& problem);
};

}  // namespace korvane
