/*
 * Builds the advice text for reading an export, chosen by the frame protocol. A lookup yields the
 * pieces that differ between protocols, and the public function joins them into one sentence.
 * MS/TP has a fixed text and returns before the lookup.
 */
#include "WiresharkRecipe.h"

namespace korvane {

namespace {

// The members point to string literals, so nothing has to be freed. The options text is joined
// directly to tshark's name, so one that is not empty must begin with a space.
struct Decoder {
    const char* what;     // what a packet holds
    const char* name;     // Decode As' name of the decoder
    const char* tshark;   // tshark's
    const char* options;  // more of tshark's, or ""
};

Decoder DecoderOf(const FrameOptions& options) {
    switch (options.protocol) {
        case FrameOptions::Protocol::ModbusRtu:
            return {"a Modbus RTU frame", "Modbus RTU", "mbrtu", " -o mbrtu.crc_verification:TRUE"};
        case FrameOptions::Protocol::ModbusAscii:
            return {"a Modbus ASCII frame as the Modbus RTU frame that says the same", "Modbus RTU",
                    "mbrtu", " -o mbrtu.crc_verification:TRUE"};
        case FrameOptions::Protocol::Dnp3:
            return {"a DNP3 link frame", "DNP 3.0", "dnp3", ""};
        case FrameOptions::Protocol::Iec101:
            // Only a link address size of exactly 2 adds the option; with another size the command
            // names the decoder alone.
            return {
                "an IEC 60870-5-101 FT 1.2 frame", "IEC 60870-5-101", "iec60870_101",
                options.linkAddressSize == 2 ? " -o \"iec60870_101.linkaddr_len:2 octet\"" : ""};
        case FrameOptions::Protocol::Iec103:
            return {"an IEC 60870-5-103 FT 1.2 frame", "IEC 60870-5-103", "iec60870_5_103", ""};
        case FrameOptions::Protocol::Custom:
            return {"a described frame's payload", "the protocol it carries", "PROTOCOL", ""};
        // Listing these cases instead of writing a default lets a compiler warn when a new
        // protocol is not handled. They fall to the generic answer after the switch.
        case FrameOptions::Protocol::Mstp:  // told apart below: a link type of its own
        case FrameOptions::Protocol::Nmea:
        case FrameOptions::Protocol::Lines:
        case FrameOptions::Protocol::Silence:
            break;
    }
    return {"a frame", "Data", "data", ""};
}

}  // namespace

std::string WiresharkRecipe(const FrameOptions& options) {
    // This has to come before the lookup, which would answer MS/TP with the generic data decoder
    // and the text for link type 250.
    if (options.protocol == FrameOptions::Protocol::Mstp) {
        return "Each packet is a BACnet MS/TP frame (mstp) on link type 165, BACnet MS/TP, its "
               "data frames' NPDUs decoded as BACnet: Wireshark and tshark decode it as it is, "
               "without Decode As. Line events are packets of link type 250, RTAC serial, on "
               "an interface of their own beside each port's";
    }
    const Decoder decoder = DecoderOf(options);
    // Starting from a std::string makes each + a string join. For DNP3 the text ends in "-d
    // rtacser.data,dnp3".
    return std::string("Each packet is ") + decoder.what + " (" +
           FrameOptions::NameOf(options.protocol) +
           ") on link type 250, RTAC serial. Wireshark: Analyze > Decode As..., RTAC Serial Data " +
           "as " + decoder.name + "; tshark: -d rtacser.data," + decoder.tshark + decoder.options;
}

}  // namespace korvane
