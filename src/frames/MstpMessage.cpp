#include "MstpMessage.h"

#include <cstdio>
#include <vector>

#include "ByteStuffing.h"
#include "CheckCalculator.h"
#include "CheckCatalogue.h"

namespace korvane {

namespace {

const CheckCalculator& HeaderCrc() {
    static const CheckCalculator crc(checkCatalogue::kCrc8Mstp);
    return crc;
}

const CheckCalculator& DataCrc() {
    static const CheckCalculator crc(checkCatalogue::kCrc16X25);
    return crc;
}

const CheckCalculator& ExtendedCrc() {
    static const CheckCalculator crc(checkCatalogue::kCrc32K);
    return crc;
}

constexpr const char* kTypes[] = {
    "Token",
    "Poll For Master",
    "Reply To Poll For Master",
    "Test Request",
    "Test Response",
    "BACnet Data Expecting Reply",
    "BACnet Data Not Expecting Reply",
    "Reply Postponed",
};

// An extended frame's encoded bytes, back from their XOR with 0x55 and out of COBS: false where
// the encoding is damaged.
bool Decode(std::span<const std::uint8_t> encoded, std::vector<std::uint8_t>& out) {
    std::vector<std::uint8_t> plain(encoded.begin(), encoded.end());
    for (std::uint8_t& byte : plain) {
        byte ^= 0x55;
    }
    return !byteStuffing::Unstuff(Stuffing::Cobs, plain, out).has_value();
}

// The data of a whole extended frame of a sound header, its CRC-32K checked; false where the
// encoding is damaged. The data's and the CRC's encodings are apart: the CRC's takes the last
// five bytes.
bool ReadExtended(std::span<const std::uint8_t> frame, MstpMessage& message) {
    const std::size_t encoded = frame.size() - MstpMessage::kHeader;
    if (encoded < 5 + 1) {
        return false;
    }
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> crc;
    if (!Decode(frame.subspan(MstpMessage::kHeader, encoded - 5), data) ||
        !Decode(frame.subspan(frame.size() - 5), crc) || crc.size() != 4) {
        return false;
    }
    message.dataBytes = data.size();
    message.dataCrcExpected = ExtendedCrc().Compute(data);
    message.dataCrcGood = ExtendedCrc().HoldsLowFirst(data, crc.data());
    return true;
}

void AppendHex8(std::string& out, std::uint32_t value) {
    char hex[4];
    std::snprintf(hex, sizeof hex, "%02X", value & 0xFFu);
    out += hex;
}

}  // namespace

bool MstpMessage::HeaderHolds(const std::uint8_t* bytes) {
    return HeaderCrc().Compute(std::span(bytes + 2, 5)) == bytes[7];
}

bool MstpMessage::DataHolds(std::span<const std::uint8_t> frame) {
    if (frame.size() <= kHeader) {
        return true;
    }
    if (Extended(frame[2])) {
        MstpMessage message;
        return ReadExtended(frame, message) && message.dataCrcGood;
    }
    const std::span<const std::uint8_t> data = frame.subspan(kHeader, frame.size() - kHeader - 2);
    return DataCrc().HoldsLowFirst(data, frame.data() + frame.size() - 2);
}

bool MstpMessage::IsPad(std::span<const std::uint8_t> bytes) {
    for (const std::uint8_t byte : bytes) {
        if (byte != 0xFF) {
            return false;
        }
    }
    return !bytes.empty();
}

MstpMessage MstpMessage::Read(std::span<const std::uint8_t> bytes) {
    MstpMessage message;
    if (IsPad(bytes)) {
        message.pad = bytes.size();
        return message;
    }
    if (bytes.size() < kHeader || bytes[0] != 0x55 || bytes[1] != 0xFF) {
        return message;
    }
    message.type = bytes[2];
    message.destination = bytes[3];
    message.source = bytes[4];
    message.length = static_cast<std::uint16_t>(bytes[5] << 8 | bytes[6]);
    message.headerCrcExpected = static_cast<std::uint8_t>(HeaderCrc().Compute(bytes.subspan(2, 5)));
    message.headerCrcGood = message.headerCrcExpected == bytes[7];
    if (!message.headerCrcGood) {
        return message;
    }
    message.whole = true;
    if (message.length > LongestLength(message.type)) {
        message.tooLong = true;
        return message;
    }
    message.dataBytes = message.length;
    const std::size_t size = FrameSize(message.length);
    if (message.length == 0 || bytes.size() < size) {
        message.dataCrcGood = message.length == 0;
        return message;
    }
    const std::span<const std::uint8_t> frame = bytes.first(size);
    if (Extended(message.type)) {
        message.encodingBad = !ReadExtended(frame, message);
        return message;
    }
    const std::span<const std::uint8_t> data = frame.subspan(kHeader, message.length);
    message.dataCrcExpected = DataCrc().Compute(data);
    message.dataCrcGood = DataCrc().HoldsLowFirst(data, frame.data() + kHeader + message.length);
    return message;
}

std::string MstpMessage::TypeName(std::uint8_t type) {
    if (type < std::size(kTypes)) {
        return kTypes[type];
    }
    char name[32];
    if (type == 32 || type == 33) {
        return type == 32 ? "BACnet Extended Data Expecting Reply"
                          : "BACnet Extended Data Not Expecting Reply";
    }
    if (type >= 128) {
        std::snprintf(name, sizeof name, "Proprietary Frame 0x%02X", type);
    } else {
        std::snprintf(name, sizeof name, "Frame Type %u", type);
    }
    return name;
}

void MstpMessage::AppendSummary(std::string& out) const {
    if (pad != 0) {
        out += "pad, " + std::to_string(pad) + (pad == 1 ? " byte" : " bytes");
        return;
    }
    if (!headerCrcGood) {
        out += "MS/TP frame, header damaged";
        return;
    }
    out += TypeName(type);
    out += " from " + std::to_string(source) + " to " + std::to_string(destination);
    if (length != 0 && !tooLong && !encodingBad) {
        out += ", " + std::to_string(dataBytes) + (dataBytes == 1 ? " byte" : " bytes");
    }
}

std::string MstpMessage::Problem() const {
    std::string problem;
    if (pad != 0) {
        return problem;
    }
    if (!headerCrcGood) {
        problem = "header CRC bad (expected ";
        AppendHex8(problem, headerCrcExpected);
        problem += ")";
    } else if (tooLong) {
        problem =
            "length " + std::to_string(length) + " above " + std::to_string(LongestLength(type));
    } else if (encodingBad) {
        problem = "COBS encoding bad";
    } else if (!dataCrcGood && length != 0) {
        problem = Extended(type) ? "data CRC-32K bad (expected " : "data CRC bad (expected ";
        const int bytes = Extended(type) ? 4 : 2;
        for (int i = 0; i < bytes; ++i) {
            if (i != 0) {
                problem += ' ';
            }
            AppendHex8(problem, dataCrcExpected >> (8 * i));
        }
        problem += ")";
    }
    return problem;
}

}  // namespace korvane
