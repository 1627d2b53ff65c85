#include "Dnp3Message.h"

#include <algorithm>
#include <cstdio>

#include "CheckCalculator.h"
#include "CheckCatalogue.h"

namespace korvane {

namespace {

const CheckCalculator& Crc() {
    static const CheckCalculator crc(checkCatalogue::kCrc16Dnp);
    return crc;
}

constexpr const char* kApplicationFunctions[] = {
    "Confirm",
    "Read",
    "Write",
    "Select",
    "Operate",
    "Direct Operate",
    "Direct Operate No Ack",
    "Immediate Freeze",
    "Immediate Freeze No Ack",
    "Freeze Clear",
    "Freeze Clear No Ack",
    "Freeze At Time",
    "Freeze At Time No Ack",
    "Cold Restart",
    "Warm Restart",
    "Initialize Data",
    "Initialize Application",
    "Start Application",
    "Stop Application",
    "Save Configuration",
    "Enable Unsolicited",
    "Disable Unsolicited",
    "Assign Class",
    "Delay Measure",
    "Record Current Time",
    "Open File",
    "Close File",
    "Delete File",
    "Get File Info",
    "Authenticate File",
    "Abort File",
    "Activate Config",
    "Authenticate Request",
    "Authenticate Request No Ack",
};

// Functions whose requests carry object headers without objects: every header can be read.
bool HeadersOnly(std::uint8_t function) {
    switch (function) {
        case 1:   // Read
        case 7:   // Immediate Freeze
        case 8:   // Immediate Freeze No Ack
        case 9:   // Freeze Clear
        case 10:  // Freeze Clear No Ack
        case 20:  // Enable Unsolicited
        case 21:  // Disable Unsolicited
        case 22:  // Assign Class
            return true;
        default:
            return false;
    }
}

std::uint32_t Little(std::span<const std::uint8_t> bytes, std::size_t at, std::size_t size) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < size; ++i) {
        value |= static_cast<std::uint32_t>(bytes[at + i]) << (8 * i);
    }
    return value;
}

void AppendHex8(std::string& out, std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0F];
}

// One object header at `at` ("g30v2 q00 0-2"); false, with nothing appended, where the bytes
// end before it does or its qualifier is one this does not read. `at` moves past it.
bool AppendObjectHeader(std::span<const std::uint8_t> objects, std::size_t& at, std::string& out) {
    if (at + 3 > objects.size()) {
        return false;
    }
    const std::uint8_t group = objects[at];
    const std::uint8_t variation = objects[at + 1];
    const std::uint8_t qualifier = objects[at + 2];
    std::string range;
    std::size_t size = 0;
    bool count = false;
    switch (qualifier & 0x0F) {
        case 0x00:
        case 0x03:
            size = 1;
            break;
        case 0x01:
        case 0x04:
            size = 2;
            break;
        case 0x02:
        case 0x05:
            size = 4;
            break;
        case 0x06:
            break;
        case 0x07:
        case 0x0B:
            size = 1;
            count = true;
            break;
        case 0x08:
            size = 2;
            count = true;
            break;
        case 0x09:
            size = 4;
            count = true;
            break;
        default:
            return false;
    }
    const std::size_t fields = count ? size : 2 * size;
    if (at + 3 + fields > objects.size()) {
        return false;
    }
    out += 'g';
    out += std::to_string(group);
    out += 'v';
    out += std::to_string(variation);
    out += " q";
    AppendHex8(out, qualifier);
    if (count) {
        out += " count " + std::to_string(Little(objects, at + 3, size));
    } else if (size != 0) {
        out += ' ' + std::to_string(Little(objects, at + 3, size)) + '-' +
               std::to_string(Little(objects, at + 3 + size, size));
    }
    at += 3 + fields;
    return true;
}

}  // namespace

std::size_t Dnp3Message::FrameSize(std::uint8_t length) {
    if (length < 5) {
        return kHeader;
    }
    const std::size_t data = length - 5u;
    return kHeader + data + 2 * ((data + kBlock - 1) / kBlock);
}

bool Dnp3Message::HeaderHolds(const std::uint8_t* bytes) {
    return bytes[0] == 0x05 && bytes[1] == 0x64 &&
           Crc().HoldsLowFirst(std::span(bytes, 8), bytes + 8);
}

int Dnp3Message::BadBlock(std::span<const std::uint8_t> frame) {
    int block = 1;
    for (std::size_t at = kHeader; at + 2 < frame.size(); ++block) {
        const std::size_t size = std::min(kBlock, frame.size() - 2 - at);
        if (!Crc().HoldsLowFirst(frame.subspan(at, size), frame.data() + at + size)) {
            return block;
        }
        at += size + 2;
    }
    return 0;
}

Dnp3Message Dnp3Message::Read(std::span<const std::uint8_t> bytes) {
    Dnp3Message message;
    if (bytes.size() < kHeader || bytes[0] != 0x05 || bytes[1] != 0x64) {
        return message;
    }
    message.length = bytes[2];
    message.control = bytes[3];
    message.destination = static_cast<std::uint16_t>(bytes[4] | bytes[5] << 8);
    message.source = static_cast<std::uint16_t>(bytes[6] | bytes[7] << 8);
    message.headerCrcGood = HeaderHolds(bytes.data());
    message.whole = message.headerCrcGood && message.length >= 5;
    if (!message.whole) {
        return message;
    }
    const std::size_t data = message.length - 5u;
    message.blocks = static_cast<int>((data + kBlock - 1) / kBlock);
    std::size_t at = kHeader;
    for (int block = 1; block <= message.blocks; ++block) {
        const std::size_t size =
            std::min(kBlock, data - (static_cast<std::size_t>(block) - 1) * kBlock);
        if (at + size + 2 > bytes.size()) {
            // The frame ends before its block does: what came is read, the block counts as bad.
            for (; at < bytes.size(); ++at) {
                message.userData.push_back(bytes[at]);
            }
            if (message.badBlock == 0) {
                message.badBlock = block;
            }
            break;
        }
        for (std::size_t i = 0; i < size; ++i) {
            message.userData.push_back(bytes[at + i]);
        }
        if (message.badBlock == 0 &&
            !Crc().HoldsLowFirst(bytes.subspan(at, size), bytes.data() + at + size)) {
            message.badBlock = block;
        }
        at += size + 2;
    }
    return message;
}

std::string Dnp3Message::LinkFunctionName(bool primary, std::uint8_t code) {
    const char* name = nullptr;
    if (primary) {
        switch (code) {
            case 0:
                name = "Reset Link States";
                break;
            case 1:
                name = "Reset User Process";
                break;
            case 2:
                name = "Test Link States";
                break;
            case 3:
                name = "Confirmed User Data";
                break;
            case 4:
                name = "Unconfirmed User Data";
                break;
            case 9:
                name = "Request Link Status";
                break;
            default:
                break;
        }
    } else {
        switch (code) {
            case 0:
                name = "ACK";
                break;
            case 1:
                name = "NACK";
                break;
            case 11:
                name = "Link Status";
                break;
            case 15:
                name = "Not Supported";
                break;
            default:
                break;
        }
    }
    return name != nullptr ? name : "Function " + std::to_string(code);
}

std::string Dnp3Message::ApplicationFunctionName(std::uint8_t code) {
    if (code < std::size(kApplicationFunctions)) {
        return kApplicationFunctions[code];
    }
    switch (code) {
        case 129:
            return "Response";
        case 130:
            return "Unsolicited Response";
        case 131:
            return "Authenticate Response";
        default:
            break;
    }
    char text[24];
    std::snprintf(text, sizeof text, "Function 0x%02X", code);
    return text;
}

void Dnp3Message::AppendSummary(std::string& out) const {
    out += LinkFunctionName(Primary(), LinkFunction());
    out += FromMaster() ? " from master " : " from outstation ";
    out += std::to_string(source);
    out += " to ";
    out += std::to_string(destination);
    const bool carriesData = Primary() && (LinkFunction() == 3 || LinkFunction() == 4);
    if (!carriesData || userData.size() == 0) {
        return;
    }
    const std::span<const std::uint8_t> data(userData.data(), userData.size());
    const std::uint8_t transport = data[0];
    out += ", transport";
    out += (transport & 0x40) != 0 ? " FIR" : "";
    out += (transport & 0x80) != 0 ? " FIN" : "";
    out += " seq " + std::to_string(transport & 0x3F);
    if ((transport & 0x40) == 0 || data.size() < 3) {
        return;  // a later segment: the application header came in the first
    }
    const std::uint8_t control = data[1];
    const std::uint8_t function = data[2];
    out += ": ";
    out += ApplicationFunctionName(function);
    out += " seq " + std::to_string(control & 0x0F);
    std::size_t at = 3;
    if (function >= 129 && function <= 131) {
        if (data.size() < 5) {
            return;
        }
        out += " IIN ";
        AppendHex8(out, data[3]);
        AppendHex8(out, data[4]);
        at = 5;
    }
    const bool all = HeadersOnly(function);
    bool first = true;
    while (at < data.size()) {
        std::string header;
        if (!AppendObjectHeader(data, at, header)) {
            out += first ? " ..." : ", ...";
            return;
        }
        out += first ? " " : ", ";
        out += header;
        first = false;
        if (!all) {
            if (at < data.size()) {
                out += ", ...";  // the objects' data: their size depends on group and variation
            }
            return;
        }
    }
}

std::string Dnp3Message::Problem() const {
    if (!headerCrcGood) {
        return "header CRC bad";
    }
    if (length < 5) {
        return "length " + std::to_string(length) + " below 5";
    }
    if (badBlock != 0) {
        return "CRC bad in block " + std::to_string(badBlock) + " of " + std::to_string(blocks);
    }
    return {};
}

}  // namespace korvane
