#include "Ft12Message.h"

#include <cstdio>

#include "CheckCalculator.h"
#include "CheckCatalogue.h"

namespace korvane {

namespace {

struct Named {
    std::uint8_t code;
    const char* name;
};

// IEC 60870-5-101's types of the monitor, control, parameter and file directions.
constexpr Named kTypes101[] = {
    {1, "M_SP_NA_1 Single-point information"},
    {2, "M_SP_TA_1 Single-point information with time tag"},
    {3, "M_DP_NA_1 Double-point information"},
    {4, "M_DP_TA_1 Double-point information with time tag"},
    {5, "M_ST_NA_1 Step position information"},
    {6, "M_ST_TA_1 Step position information with time tag"},
    {7, "M_BO_NA_1 Bitstring of 32 bits"},
    {8, "M_BO_TA_1 Bitstring of 32 bits with time tag"},
    {9, "M_ME_NA_1 Measured value, normalized"},
    {10, "M_ME_TA_1 Measured value, normalized, with time tag"},
    {11, "M_ME_NB_1 Measured value, scaled"},
    {12, "M_ME_TB_1 Measured value, scaled, with time tag"},
    {13, "M_ME_NC_1 Measured value, short floating point"},
    {14, "M_ME_TC_1 Measured value, short floating point, with time tag"},
    {15, "M_IT_NA_1 Integrated totals"},
    {16, "M_IT_TA_1 Integrated totals with time tag"},
    {17, "M_EP_TA_1 Event of protection equipment with time tag"},
    {18, "M_EP_TB_1 Packed start events of protection equipment with time tag"},
    {19, "M_EP_TC_1 Packed output circuit information of protection equipment with time tag"},
    {20, "M_PS_NA_1 Packed single-point information with status change detection"},
    {21, "M_ME_ND_1 Measured value, normalized, without quality descriptor"},
    {30, "M_SP_TB_1 Single-point information with time tag CP56Time2a"},
    {31, "M_DP_TB_1 Double-point information with time tag CP56Time2a"},
    {32, "M_ST_TB_1 Step position information with time tag CP56Time2a"},
    {33, "M_BO_TB_1 Bitstring of 32 bits with time tag CP56Time2a"},
    {34, "M_ME_TD_1 Measured value, normalized, with time tag CP56Time2a"},
    {35, "M_ME_TE_1 Measured value, scaled, with time tag CP56Time2a"},
    {36, "M_ME_TF_1 Measured value, short floating point, with time tag CP56Time2a"},
    {37, "M_IT_TB_1 Integrated totals with time tag CP56Time2a"},
    {38, "M_EP_TD_1 Event of protection equipment with time tag CP56Time2a"},
    {39, "M_EP_TE_1 Packed start events of protection equipment with time tag CP56Time2a"},
    {40, "M_EP_TF_1 Packed output circuit information with time tag CP56Time2a"},
    {45, "C_SC_NA_1 Single command"},
    {46, "C_DC_NA_1 Double command"},
    {47, "C_RC_NA_1 Regulating step command"},
    {48, "C_SE_NA_1 Set point command, normalized value"},
    {49, "C_SE_NB_1 Set point command, scaled value"},
    {50, "C_SE_NC_1 Set point command, short floating point value"},
    {51, "C_BO_NA_1 Bitstring of 32 bits command"},
    {70, "M_EI_NA_1 End of initialization"},
    {100, "C_IC_NA_1 Interrogation command"},
    {101, "C_CI_NA_1 Counter interrogation command"},
    {102, "C_RD_NA_1 Read command"},
    {103, "C_CS_NA_1 Clock synchronization command"},
    {104, "C_TS_NA_1 Test command"},
    {105, "C_RP_NA_1 Reset process command"},
    {106, "C_CD_NA_1 Delay acquisition command"},
    {110, "P_ME_NA_1 Parameter of measured value, normalized"},
    {111, "P_ME_NB_1 Parameter of measured value, scaled"},
    {112, "P_ME_NC_1 Parameter of measured value, short floating point"},
    {113, "P_AC_NA_1 Parameter activation"},
    {120, "F_FR_NA_1 File ready"},
    {121, "F_SR_NA_1 Section ready"},
    {122, "F_SC_NA_1 Call directory, select file, call file, call section"},
    {123, "F_LS_NA_1 Last section, last segment"},
    {124, "F_AF_NA_1 Acknowledge file, acknowledge section"},
    {125, "F_SG_NA_1 Segment"},
    {126, "F_DR_TA_1 Directory"},
};

// IEC 60870-5-103's types of the compatible range, of both directions.
constexpr Named kTypes103[] = {
    {1, "Time-tagged message"},
    {2, "Time-tagged message with relative time"},
    {3, "Measurands I"},
    {4, "Time-tagged measurands with relative time"},
    {5, "Identification"},
    {6, "Time synchronization"},
    {7, "General interrogation"},
    {8, "General interrogation termination"},
    {9, "Measurands II"},
    {10, "Generic data"},
    {11, "Generic identification"},
    {20, "General command"},
    {21, "Generic command"},
    {23, "List of recorded disturbances"},
    {24, "Order for disturbance data transmission"},
    {25, "Acknowledgement for disturbance data transmission"},
    {26, "Ready for transmission of disturbance data"},
    {27, "Ready for transmission of a channel"},
    {28, "Ready for transmission of tags"},
    {29, "Transmission of tags"},
    {30, "Transmission of disturbance values"},
    {31, "End of transmission"},
};

constexpr Named kCauses101[] = {
    {1, "Periodic"},
    {2, "Background scan"},
    {3, "Spontaneous"},
    {4, "Initialized"},
    {5, "Request"},
    {6, "Activation"},
    {7, "Activation confirmation"},
    {8, "Deactivation"},
    {9, "Deactivation confirmation"},
    {10, "Activation termination"},
    {11, "Return information, remote command"},
    {12, "Return information, local command"},
    {13, "File transfer"},
    {20, "Interrogated by station interrogation"},
    {21, "Interrogated by group 1 interrogation"},
    {22, "Interrogated by group 2 interrogation"},
    {23, "Interrogated by group 3 interrogation"},
    {24, "Interrogated by group 4 interrogation"},
    {25, "Interrogated by group 5 interrogation"},
    {26, "Interrogated by group 6 interrogation"},
    {27, "Interrogated by group 7 interrogation"},
    {28, "Interrogated by group 8 interrogation"},
    {29, "Interrogated by group 9 interrogation"},
    {30, "Interrogated by group 10 interrogation"},
    {31, "Interrogated by group 11 interrogation"},
    {32, "Interrogated by group 12 interrogation"},
    {33, "Interrogated by group 13 interrogation"},
    {34, "Interrogated by group 14 interrogation"},
    {35, "Interrogated by group 15 interrogation"},
    {36, "Interrogated by group 16 interrogation"},
    {37, "Requested by general counter request"},
    {38, "Requested by group 1 counter request"},
    {39, "Requested by group 2 counter request"},
    {40, "Requested by group 3 counter request"},
    {41, "Requested by group 4 counter request"},
    {44, "Unknown type identification"},
    {45, "Unknown cause of transmission"},
    {46, "Unknown common address of ASDU"},
    {47, "Unknown information object address"},
};

constexpr Named kCauses103[] = {
    {1, "Spontaneous"},
    {2, "Cyclic"},
    {3, "Reset frame count bit"},
    {4, "Reset communication unit"},
    {5, "Start/restart"},
    {6, "Power on"},
    {7, "Test mode"},
    {8, "Time synchronization"},
    {9, "General interrogation"},
    {10, "Termination of general interrogation"},
    {11, "Local operation"},
    {12, "Remote operation"},
    {20, "Positive acknowledgement of command"},
    {21, "Negative acknowledgement of command"},
    {31, "Transmission of disturbance data"},
    {40, "Positive acknowledgement of generic write command"},
    {41, "Negative acknowledgement of generic write command"},
    {42, "Valid data response to generic read command"},
    {43, "Invalid data response to generic read command"},
    {44, "Generic write confirmation"},
};

template <std::size_t N>
const char* Find(const Named (&table)[N], std::uint8_t code) {
    for (const Named& entry : table) {
        if (entry.code == code) {
            return entry.name;
        }
    }
    return nullptr;
}

const CheckCalculator& Sum() {
    static const CheckCalculator sum(checkCatalogue::kSum8);
    return sum;
}

void AppendHex8(std::string& out, std::uint8_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    out += kDigits[value >> 4];
    out += kDigits[value & 0x0F];
}

std::string Hex8(std::uint8_t value) {
    std::string text;
    AppendHex8(text, value);
    return text;
}

}  // namespace

Ft12Message Ft12Message::Read(std::span<const std::uint8_t> bytes, Standard standard,
                              int addressSize) {
    Ft12Message message;
    message.standard = standard;
    message.addressSize = addressSize == 2 ? 2 : 1;
    const auto size = static_cast<std::size_t>(message.addressSize);
    if (bytes.empty()) {
        return message;
    }
    if (bytes[0] == 0xE5 && bytes.size() == 1) {
        message.kind = Kind::Single;
        message.checksumGood = message.endGood = true;
        return message;
    }
    std::size_t from = 0;  // the control's place
    std::size_t end = 0;   // the checksum's place
    if (bytes[0] == 0x10 && bytes.size() == 3 + size + 1) {
        message.kind = Kind::Fixed;
        from = 1;
        end = 2 + size;
    } else if (bytes[0] == 0x68 && bytes.size() >= 4) {
        message.lengthsAgree = bytes[1] == bytes[2] && bytes[3] == 0x68;
        if (bytes.size() < 6 + 1 + size) {
            return message;  // too short for a control and an address
        }
        message.kind = Kind::Variable;
        from = 4;
        end = bytes.size() - 2;
    } else {
        return message;
    }
    message.control = bytes[from];
    message.address = bytes[from + 1];
    if (size == 2) {
        message.address = static_cast<std::uint16_t>(message.address | bytes[from + 2] << 8);
    }
    message.checksum = bytes[end];
    message.checksumExpected =
        static_cast<std::uint8_t>(Sum().Compute(bytes.subspan(from, end - from)));
    message.checksumGood = message.checksum == message.checksumExpected;
    message.endGood = bytes.back() == 0x16;
    if (message.kind == Kind::Variable) {
        message.asdu = bytes.subspan(from + 1 + size, end - from - 1 - size);
    }
    return message;
}

std::string Ft12Message::FunctionName(bool primary, std::uint8_t code) {
    const char* name = nullptr;
    if (primary) {
        switch (code) {
            case 0:
                name = "Reset Remote Link";
                break;
            case 1:
                name = "Reset User Process";
                break;
            case 2:
                name = "Test Link";
                break;
            case 3:
                name = "User Data Confirm";
                break;
            case 4:
                name = "User Data No Reply";
                break;
            case 8:
                name = "Request Access Demand";
                break;
            case 9:
                name = "Request Link Status";
                break;
            case 10:
                name = "Request Class 1 Data";
                break;
            case 11:
                name = "Request Class 2 Data";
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
            case 8:
                name = "User Data Respond";
                break;
            case 9:
                name = "NACK No Data";
                break;
            case 11:
                name = "Link Status";
                break;
            case 14:
                name = "Link Not Functioning";
                break;
            case 15:
                name = "Link Not Implemented";
                break;
            default:
                break;
        }
    }
    return name != nullptr ? name : "Function " + std::to_string(code);
}

std::string Ft12Message::TypeName(Standard standard, std::uint8_t type) {
    const char* name = standard == Standard::Iec101 ? Find(kTypes101, type) : Find(kTypes103, type);
    return name != nullptr ? name : "Type " + std::to_string(type);
}

std::string Ft12Message::CauseName(Standard standard, std::uint8_t cause) {
    const char* name =
        standard == Standard::Iec101 ? Find(kCauses101, cause) : Find(kCauses103, cause);
    return name != nullptr ? name : "Cause " + std::to_string(cause);
}

void Ft12Message::AppendSummary(std::string& out) const {
    if (kind == Kind::Single) {
        out += "Single character E5 (acknowledgement)";
        return;
    }
    if (kind == Kind::None) {
        return;
    }
    out += Primary() ? "Primary " : "Secondary ";
    out += FunctionName(Primary(), Function());
    const bool first = (control & 0x20) != 0;
    const bool second = (control & 0x10) != 0;
    out += Primary() ? " FCB " : " ACD ";
    out += first ? '1' : '0';
    out += Primary() ? " FCV " : " DFC ";
    out += second ? '1' : '0';
    out += ", address ";
    out += std::to_string(address);
    if (kind != Kind::Variable || asdu.size() < 4) {
        return;
    }
    // Type, qualifier, cause, common address, then the first object's address.
    const std::uint8_t type = asdu[0];
    const std::uint8_t qualifier = asdu[1];
    const std::uint8_t cause = asdu[2];
    out += ": ";
    out += TypeName(standard, type);
    out += (qualifier & 0x80) != 0 ? ", SQ 1" : "";
    out += ", ";
    out += std::to_string(qualifier & 0x7F);
    out += (qualifier & 0x7F) == 1 ? " object" : " objects";
    out += ", COT ";
    out += CauseName(standard, cause & 0x3F);
    out += " (" + std::to_string(cause & 0x3F) + ")";
    if (standard == Standard::Iec101) {
        out += (cause & 0x40) != 0 ? " negative" : "";
        out += (cause & 0x80) != 0 ? " test" : "";
    }
    out += ", CA ";
    out += std::to_string(asdu[3]);
    if (standard == Standard::Iec101) {
        if (asdu.size() >= 6) {
            out += ", IOA ";
            out += std::to_string(asdu[4] | asdu[5] << 8);
        }
    } else if (asdu.size() >= 6) {
        out += ", FUN ";
        out += std::to_string(asdu[4]);
        out += " INF ";
        out += std::to_string(asdu[5]);
    }
}

std::string Ft12Message::Problem() const {
    if (!lengthsAgree) {
        return "header's lengths or starts differ";
    }
    if (kind == Kind::None) {
        return {};
    }
    std::string text;
    if (!checksumGood) {
        text = "checksum bad (expected " + Hex8(checksumExpected) + ")";
    }
    if (!endGood) {
        text += text.empty() ? "" : ", ";
        text += "no end 16";
    }
    return text;
}

}  // namespace korvane
