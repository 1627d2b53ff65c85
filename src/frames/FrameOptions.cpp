/*
 * Maps protocols to their names and back, and takes in the custom framing's description. NameOf
 * holds the only spelling of each name; ProtocolNamed searches through it.
 */
#include "FrameOptions.h"

#include "CustomFraming.h"

namespace korvane {

std::optional<FrameOptions::Protocol> FrameOptions::ProtocolNamed(const std::string& name) {
    // A protocol missing from this list is not found by name, even if NameOf knows it. The match
    // is exact, so "NMEA" gives nullopt.
    for (const Protocol protocol :
         {Protocol::ModbusRtu, Protocol::Nmea, Protocol::Lines, Protocol::Silence,
          Protocol::ModbusAscii, Protocol::Dnp3, Protocol::Iec101, Protocol::Iec103,
          Protocol::Custom, Protocol::Mstp}) {
        if (name == NameOf(protocol)) {
            return protocol;
        }
    }
    return std::nullopt;
}

const char* FrameOptions::NameOf(Protocol protocol) {
    switch (protocol) {
        case Protocol::ModbusRtu:
            return "modbus-rtu";
        case Protocol::Nmea:
            return "nmea";
        case Protocol::Lines:
            return "lines";
        case Protocol::Silence:
            return "silence";
        case Protocol::ModbusAscii:
            return "modbus-ascii";
        case Protocol::Dnp3:
            return "dnp3";
        case Protocol::Iec101:
            return "iec101";
        case Protocol::Iec103:
            return "iec103";
        case Protocol::Custom:
            return "custom";
        case Protocol::Mstp:
            return "mstp";
    }
    // Reached only by a value outside the enumerators.
    return "";
}

bool FrameOptions::DescribeCustom(const std::string& text, std::string& problem) {
    auto framing = CustomFraming::Parse(text, problem);
    if (!framing) {
        return false;
    }
    // Both members change only after the parse succeeded, so they always describe the same
    // framing. Holders of the earlier shared framing keep it unchanged.
    customText = text;
    custom = std::make_shared<const CustomFraming>(std::move(*framing));
    return true;
}

}  // namespace korvane
