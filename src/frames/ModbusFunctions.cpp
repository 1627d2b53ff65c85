/*
 * Binds each listed Modbus function code to a name, a length rule for each direction, a field
 * reader and a summary writer, and finds that row by code. The length rules work on the first
 * bytes of a frame, which may not be whole yet, and count the CRC. Readers and describers get the
 * body without its check, with the same offsets, since both start at the unit. The reader has to
 * run before the describer, which takes address, quantity and values from the message and goes
 * back to the body for what the message has no field for. The tables are constant, so nothing is
 * kept between calls.
 */
#include "ModbusFunctions.h"

#include <array>
#include <charconv>
#include <cstdio>

#include "ModbusMessage.h"
#include "PrintableText.h"

namespace korvane {

namespace {

using Body = std::span<const std::uint8_t>;

// ---- lengths: offsets are from the frame's first byte (the unit), lengths include the CRC ----

template <int kLength>
int Fixed(const std::uint8_t* /*bytes*/, std::size_t /*count*/) {
    // The answer does not depend on how much has arrived, so a caller can be told 8 while holding
    // two bytes and must still wait for the rest.
    return kLength;
}

// `kBase` plus the byte count at `kAt`.
template <std::size_t kAt, int kBase>
int CountAt(const std::uint8_t* bytes, std::size_t count) {
    // The byte at kAt exists only once count is above kAt. CountAt<2, 5> adds unit, function,
    // count byte and two CRC bytes, so a read response with a count of 4 is 9 bytes long.
    // CountAt<6, 9> also adds the address and quantity, and a write of two registers comes to 13.
    return count <= kAt ? modbusLength::kMoreBytes : kBase + bytes[kAt];
}

// Diagnostics: sub-function 0 (Return Query Data) echoes data of any length; the others carry
// one 16-bit word.
int DiagnosticsLength(const std::uint8_t* bytes, std::size_t count) {
    // The sub-function lies in bytes 2 and 3, so nothing can be told before four bytes are there.
    if (count < 4) {
        return modbusLength::kMoreBytes;
    }
    // The 8 is unit, function, sub-function, one data word and CRC, two bytes each for the last
    // three.
    return bytes[2] == 0 && bytes[3] == 0 ? modbusLength::kUntold : 8;
}

// Read FIFO Queue's response: a 16-bit byte count after the function.
int FifoResponseLength(const std::uint8_t* bytes, std::size_t count) {
    // The 6 is unit, function, the count's own two bytes and the CRC. A byte count of 6, which
    // covers the FIFO count and two registers, gives a frame of 12.
    return count < 4 ? modbusLength::kMoreBytes : 6 + (bytes[2] << 8 | bytes[3]);
}

constexpr std::uint8_t kDeviceIdentification = 0x0E;
constexpr std::uint8_t kCanOpenReference = 0x0D;

int EncapsulatedRequestLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 3) {
        return modbusLength::kMoreBytes;
    }
    // The 7 is unit, function, MEI type, read code, object id and two CRC bytes. Other MEI types
    // have no length known here.
    return bytes[2] == kDeviceIdentification ? 7 : modbusLength::kUntold;
}

// Read Device Identification's response: eight bytes of head (the last the number of objects),
// then each object's id, length and value.
int EncapsulatedResponseLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 3) {
        return modbusLength::kMoreBytes;
    }
    if (bytes[2] != kDeviceIdentification) {
        return modbusLength::kUntold;
    }
    if (count < 8) {
        return modbusLength::kMoreBytes;
    }
    // Walks the objects by their length bytes, so the total is known once the last object's id and
    // length are in, even before its value. One object with a 3-byte value moves `at` from 8 to 13
    // and gives 15 with the CRC; no objects gives 10.
    std::size_t at = 8;
    for (int object = 0; object < bytes[7]; ++object) {
        // Both the id and the length byte must be present before bytes[at + 1] is read.
        if (at + 2 > count) {
            return modbusLength::kMoreBytes;
        }
        at += 2 + bytes[at + 1];
        // With the two CRC bytes, 254 makes 256, the largest RTU frame. Stopping here also keeps
        // misread length bytes from making the caller wait for data that cannot come.
        if (at > 254) {
            return modbusLength::kUntold;  // longer than a frame can be: the CRC decides
        }
    }
    return static_cast<int>(at + 2);
}

// ---- fields ----

bool Has(Body body, std::size_t at, std::size_t count) {
    // The bounds check that goes before body reads in the readers and describers. A field that
    // does not fit is left out, so a frame cut short still yields what it holds.
    return at + count <= body.size();
}

// Modbus data words travel high byte first, unlike the CRC: 0x01 0x02 reads as 0x0102. The caller
// must have checked that two bytes are there.
std::uint16_t U16(Body body, std::size_t at) {
    return static_cast<std::uint16_t>(body[at] << 8 | body[at + 1]);
}

// A role of Unknown counts as a request, so a frame whose direction is not known is read and
// described with the request layout.
bool IsRequest(const ModbusMessage& message) {
    return message.role != FrameRole::Response;
}

// The values of up to `count` registers from `at`, as far as the body goes.
void ReadRegisters(Body body, std::size_t at, std::size_t count, ModbusMessage& message) {
    for (std::size_t i = 0; i < count && Has(body, at + 2 * i, 2); ++i) {
        message.values.push_back(U16(body, at + 2 * i));
    }
}

// Coils are packed lowest bit first, so 0x05 becomes 1 0 1 0 0 0 0 0. Whole bytes are unpacked,
// padding bits included; a caller that knows the quantity has to trim them.
void ReadBits(Body body, std::size_t at, std::size_t byteCount, ModbusMessage& message) {
    message.bits = true;
    for (std::size_t i = 0; i < byteCount && Has(body, at + i, 1); ++i) {
        for (int bit = 0; bit < 8; ++bit) {
            message.values.push_back(static_cast<std::uint16_t>((body[at + i] >> bit) & 1));
        }
    }
}

// Fills the reader slot for functions whose describers work straight from the body. The slot must
// hold a callable function, because ReadFields calls it without a null test.
void ReadNothing(Body /*body*/, ModbusMessage& /*message*/) {}

// Read Coils, Discrete Inputs, Holding and Input Registers.
void ReadRead(Body body, ModbusMessage& message) {
    if (IsRequest(message)) {
        if (Has(body, 2, 4)) {
            message.address = U16(body, 2);
            message.quantity = U16(body, 4);
        }
    } else if (Has(body, 2, 1)) {
        // Functions 1 and 2 return packed bits, 3 and 4 return registers. A response does not
        // repeat the address or quantity, so both stay unset and its bits keep their padding: a
        // request for 10 coils is answered with 16 values.
        if (message.function <= 2) {
            ReadBits(body, 3, body[2], message);
        } else {
            ReadRegisters(body, 3, body[2] / 2U, message);
        }
    }
}

// Request and response have the same layout, so the role is not looked at. For function 5 the word
// is stored as sent, 0xFF00 for on, and not as 1, although `bits` is set; DescribeSingleWrite
// depends on that.
void ReadSingleWrite(Body body, ModbusMessage& message) {
    if (Has(body, 2, 4)) {
        message.address = U16(body, 2);
        message.values.push_back(U16(body, 4));
        message.bits = message.function == 5;
    }
}

void ReadMultipleWrite(Body body, ModbusMessage& message) {
    if (Has(body, 2, 4)) {
        message.address = U16(body, 2);
        message.quantity = U16(body, 4);
    }
    // Only the request carries a byte count and values; the response ends after the quantity.
    if (IsRequest(message) && Has(body, 6, 1)) {
        const std::size_t count = body[6];
        if (message.function == 15) {
            ReadBits(body, 7, count, message);
            // Drops the padding of the last byte: 10 coils arrive in 2 bytes, unpack to 16 values
            // and are cut to 10. Where the body holds fewer bits than the quantity, the values are
            // left as they are, since growing them would invent states.
            if (message.quantity && message.values.size() > *message.quantity) {
                message.values.resize(*message.quantity);
            }
        } else {
            ReadRegisters(body, 7, count / 2, message);
        }
    }
}

// The eight status bits are kept together as one value and `bits` stays false, so `values` holds
// one byte here and not eight states.
void ReadExceptionStatus(Body body, ModbusMessage& message) {
    if (!IsRequest(message) && Has(body, 2, 1)) {
        message.values.push_back(body[2]);
    }
}

// The six bytes are taken together or not at all, so `values` ends up with the AND mask and then
// the OR mask, or empty. DescribeMaskWrite tests for exactly two.
void ReadMaskWrite(Body body, ModbusMessage& message) {
    if (Has(body, 2, 6)) {
        message.address = U16(body, 2);
        message.values.push_back(U16(body, 4));
        message.values.push_back(U16(body, 6));
    }
}

// Read/Write Multiple Registers: the request's address and quantity are those read; its values
// those written.
void ReadReadWrite(Body body, ModbusMessage& message) {
    if (!IsRequest(message)) {
        if (Has(body, 2, 1)) {
            ReadRegisters(body, 3, body[2] / 2U, message);
        }
        return;
    }
    if (Has(body, 2, 4)) {
        message.address = U16(body, 2);
        message.quantity = U16(body, 4);
    }
    // The request holds the read address and quantity at 2 and 4, the write address and quantity
    // at 6 and 8, the byte count at 10 and the values from 11. The message has one address and one
    // quantity, so DescribeReadWrite takes the write pair from the body.
    if (Has(body, 10, 1)) {
        ReadRegisters(body, 11, body[10] / 2U, message);
    }
}

void ReadFifo(Body body, ModbusMessage& message) {
    if (IsRequest(message)) {
        if (Has(body, 2, 2)) {
            message.address = U16(body, 2);
        }
    } else if (Has(body, 4, 2)) {
        // The number of registers comes from the FIFO count at 4; the byte count at 2 is skipped.
        // The registers start at 6, and ReadRegisters stops at the body's end if the count
        // promises more.
        ReadRegisters(body, 6, U16(body, 4), message);
    }
}

// ---- summaries ----

std::string Hex8(std::uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

std::string Hex16(std::uint16_t value) {
    std::string text;
    AppendHex16(text, value);
    return text;
}

void AppendUnit(std::string& out, const ModbusMessage& message) {
    out += "unit ";
    AppendNumber(out, message.unit);
}

// "Read Holding Registers unit 1"
void AppendHead(std::string& out, const ModbusMessage& message) {
    const ModbusFunction* function = FindModbusFunction(message.function);
    out += function != nullptr ? function->name : "Function";
    out += ' ';
    AppendUnit(out, message);
}

// Bits are written as "1 0 1" and registers as "0x0001, 0x0002", chosen by the message's `bits`
// flag.
void AppendValues(std::string& out, const ModbusMessage& message) {
    for (std::size_t i = 0; i < message.values.size(); ++i) {
        if (i != 0) {
            out += message.bits ? " " : ", ";
        }
        if (message.bits) {
            AppendNumber(out, message.values[i]);
        } else {
            AppendHex16(out, message.values[i]);
        }
    }
}

// ", 0x0000 x 2"
void AppendAddressAndQuantity(std::string& out, const ModbusMessage& message) {
    // Both must be present, so a response or a frame cut short adds nothing, not even the comma.
    if (message.address && message.quantity) {
        out += ", ";
        AppendHex16(out, *message.address);
        out += " x ";
        AppendNumber(out, *message.quantity);
    }
}

// A summary that costs a string or two of its own: the functions a poll does not carry.
template <std::string (*kDescribe)(const ModbusMessage&, Body)>
void Appending(const ModbusMessage& message, Body body, std::string& out) {
    // The describer is a template argument, so each use becomes a plain function that fits the
    // table's Describer pointer although kDescribe returns a string.
    out += kDescribe(message, body);
}

// The same as strings, for the summaries that make strings of their own.
std::string UnitText(const ModbusMessage& message) {
    std::string text;
    AppendUnit(text, message);
    return text;
}

std::string Head(const ModbusMessage& message) {
    std::string text;
    AppendHead(text, message);
    return text;
}

std::string ValuesText(const ModbusMessage& message) {
    std::string text;
    AppendValues(text, message);
    return text;
}

// 16-bit words from `at` to the body's end, an odd last byte as itself.
std::string WordsText(Body body, std::size_t at) {
    std::string list;
    // The bytes 00 01 7F give "0x0001, 0x7F". After an odd last byte `at` passes the end, which
    // ends the loop.
    for (; at < body.size(); at += 2) {
        list += list.empty() ? "" : ", ";
        list += Has(body, at, 2) ? Hex16(U16(body, at)) : Hex8(body[at]);
    }
    return list;
}

std::string HexBytes(Body body, std::size_t at) {
    std::string list;
    for (; at < body.size(); ++at) {
        // Four characters hold the longest piece, a space and two digits, with its terminator.
        char text[4];
        std::snprintf(text, sizeof text, list.empty() ? "%02X" : " %02X", body[at]);
        list += text;
    }
    return list;
}

void DescribeRead(const ModbusMessage& message, Body /*body*/, std::string& out) {
    // A response is described by its values alone, without the function's name, as in "unit 1:
    // 0x0001, 0x0002".
    if (!IsRequest(message)) {
        AppendUnit(out, message);
        out += ": ";
        AppendValues(out, message);
        return;
    }
    AppendHead(out, message);
    AppendAddressAndQuantity(out, message);
}

void DescribeSingleWrite(const ModbusMessage& message, Body /*body*/, std::string& out) {
    AppendHead(out, message);
    if (message.address && !message.values.empty()) {
        const std::uint16_t value = message.values[0];
        out += ", ";
        AppendHex16(out, *message.address);
        out += " = ";
        // The two values the protocol defines for a coil become words; another value is shown in
        // hex so that an unusual frame stays visible.
        if (message.function == 5 && (value == 0xFF00 || value == 0)) {
            out += value == 0 ? "OFF" : "ON";
        } else {
            AppendHex16(out, value);
        }
    }
}

void DescribeMultipleWrite(const ModbusMessage& message, Body /*body*/, std::string& out) {
    AppendHead(out, message);
    AppendAddressAndQuantity(out, message);
    if (IsRequest(message) && !message.values.empty()) {
        out += ": ";
        AppendValues(out, message);
    }
}

std::string DescribeExceptionStatus(const ModbusMessage& message, Body /*body*/) {
    if (IsRequest(message) || message.values.empty()) {
        return Head(message);
    }
    // The cast loses nothing, because ReadExceptionStatus stored a single byte.
    return UnitText(message) + ": status " + Hex8(static_cast<std::uint8_t>(message.values[0]));
}

struct Named {
    std::uint16_t code;
    const char* name;
};

// Searched by code and not by position, so the gaps at 7 and 9 need no filler; ModbusExceptionName
// returns nullptr for them.
constexpr Named kExceptions[] = {
    {1, "Illegal Function"},
    {2, "Illegal Data Address"},
    {3, "Illegal Data Value"},
    {4, "Server Device Failure"},
    {5, "Acknowledge"},
    {6, "Server Device Busy"},
    {8, "Memory Parity Error"},
    {0x0A, "Gateway Path Unavailable"},
    {0x0B, "Gateway Target Device Failed to Respond"},
};

constexpr Named kDiagnostics[] = {
    {0x00, "Return Query Data"},
    {0x01, "Restart Communications Option"},
    {0x02, "Return Diagnostic Register"},
    {0x03, "Change ASCII Input Delimiter"},
    {0x04, "Force Listen Only Mode"},
    {0x0A, "Clear Counters and Diagnostic Register"},
    {0x0B, "Return Bus Message Count"},
    {0x0C, "Return Bus Communication Error Count"},
    {0x0D, "Return Bus Exception Error Count"},
    {0x0E, "Return Server Message Count"},
    {0x0F, "Return Server No Response Count"},
    {0x10, "Return Server NAK Count"},
    {0x11, "Return Server Busy Count"},
    {0x12, "Return Bus Character Overrun Count"},
    {0x14, "Clear Overrun Counter and Flag"},
};

std::string DescribeDiagnostics(const ModbusMessage& message, Body body) {
    std::string text = Head(message);
    if (!Has(body, 2, 2)) {
        return text;
    }
    const std::uint16_t sub = U16(body, 2);
    // Starts with the numeric form and replaces it if the table knows the code, so an unlisted
    // sub-function still shows its number.
    std::string name = "sub-function " + Hex16(sub);
    for (const Named& named : kDiagnostics) {
        if (named.code == sub) {
            name = named.name;
        }
    }
    text += ", " + name;
    if (body.size() > 4) {
        text += ": " + WordsText(body, 4);
    }
    return text;
}

std::string DescribeEventCounter(const ModbusMessage& message, Body body) {
    if (IsRequest(message) || !Has(body, 2, 4)) {
        return Head(message);
    }
    return UnitText(message) + ": status " + Hex16(U16(body, 2)) + ", event count " +
           std::to_string(U16(body, 4));
}

std::string DescribeEventLog(const ModbusMessage& message, Body body) {
    // Byte 2 is the byte count, which is not used; status, event count and message count fill
    // bytes 3 to 8, and the events run from 9 to the body's end.
    if (IsRequest(message) || !Has(body, 3, 6)) {
        return Head(message);
    }
    std::string text = UnitText(message) + ": status " + Hex16(U16(body, 3)) + ", event count " +
                       std::to_string(U16(body, 5)) + ", message count " +
                       std::to_string(U16(body, 7));
    if (body.size() > 9) {
        text += ", events " + HexBytes(body, 9);
    }
    return text;
}

std::string DescribeServerId(const ModbusMessage& message, Body body) {
    if (IsRequest(message) || !Has(body, 2, 1)) {
        return Head(message);
    }
    // The check above ensures three bytes, so subspan(3) is valid and at worst empty. The text
    // runs to the body's end, whatever the byte count says.
    return UnitText(message) + ": server ID \"" + PrintableText(body.subspan(3)) + "\"";
}

// Read File Record: the request's sub-requests (reference type, file, record, length) of 7
// bytes each; the response's sub-responses (length, reference type, registers).
std::string DescribeFileRead(const ModbusMessage& message, Body body) {
    if (!Has(body, 2, 1)) {
        return Head(message);
    }
    body = body.first(std::min<std::size_t>(body.size(), 3 + body[2]));  // as far as its count
    if (IsRequest(message)) {
        std::string text = Head(message);
        std::string separator = ": ";
        // Each sub-request is taken only when all 7 bytes are there. Offsets 1, 3 and 5 skip the
        // reference type and give file, record and length.
        for (std::size_t at = 3; Has(body, at, 7); at += 7) {
            text += separator + "file " + std::to_string(U16(body, at + 1)) + " record " +
                    std::to_string(U16(body, at + 3)) + " x " + std::to_string(U16(body, at + 5));
            separator = ", ";
        }
        return text;
    }
    std::string text = UnitText(message) + ":";
    std::string separator = " ";
    // The length byte counts the reference type and the registers but not itself. A length of 5 at
    // offset 3 means two registers in bytes 5 to 8, with the next sub-response at 9. A length of 0
    // has no room for a reference type and ends the list.
    for (std::size_t at = 3; Has(body, at, 2) && body[at] >= 1; at += 1 + body[at]) {
        const std::size_t end = at + 1 + body[at];
        text += separator + WordsText(body.first(std::min(end, body.size())), at + 2);
        separator = "; ";
    }
    return text;
}

// Write File Record: request and response alike, sub-requests of reference type, file, record,
// length and the registers.
std::string DescribeFileWrite(const ModbusMessage& message, Body body) {
    std::string text = Head(message);
    if (!Has(body, 2, 1)) {
        return text;
    }
    body = body.first(std::min<std::size_t>(body.size(), 3 + body[2]));  // as far as its count
    std::string separator = ": ";
    for (std::size_t at = 3; Has(body, at, 7);) {
        // The record length is in 16-bit words, so a length of 3 at offset 3 ends at 16. It can
        // point far beyond the body: the registers are therefore clamped to the body below, and
        // the loop ends at the next Has.
        const std::size_t end = at + 7 + 2 * std::size_t{U16(body, at + 5)};
        text += separator + "file " + std::to_string(U16(body, at + 1)) + " record " +
                std::to_string(U16(body, at + 3)) + " x " + std::to_string(U16(body, at + 5));
        if (end > at + 7) {
            text += " = " + WordsText(body.first(std::min(end, body.size())), at + 7);
        }
        separator = "; ";
        at = end;
    }
    return text;
}

std::string DescribeMaskWrite(const ModbusMessage& message, Body /*body*/) {
    std::string text = Head(message);
    if (message.address && message.values.size() == 2) {
        text += ", " + Hex16(*message.address) + " AND " + Hex16(message.values[0]) + " OR " +
                Hex16(message.values[1]);
    }
    return text;
}

std::string DescribeReadWrite(const ModbusMessage& message, Body body) {
    if (!IsRequest(message)) {
        return UnitText(message) + ": " + ValuesText(message);
    }
    std::string text = Head(message);
    if (message.address && message.quantity && Has(body, 6, 4)) {
        text += ", read " + Hex16(*message.address) + " x " + std::to_string(*message.quantity) +
                ", write " + Hex16(U16(body, 6)) + " x " + std::to_string(U16(body, 8));
    }
    if (!message.values.empty()) {
        text += ": " + ValuesText(message);
    }
    return text;
}

std::string DescribeFifo(const ModbusMessage& message, Body /*body*/) {
    if (!IsRequest(message)) {
        return UnitText(message) + ": " + ValuesText(message);
    }
    std::string text = Head(message);
    if (message.address) {
        text += ", " + Hex16(*message.address);
    }
    return text;
}

constexpr const char* kObjectNames[] = {"VendorName",         "ProductCode", "MajorMinorRevision",
                                        "VendorUrl",          "ProductName", "ModelName",
                                        "UserApplicationName"};
// Indexed by the read code itself, which starts at 1; DescribeEncapsulated does not look up entry
// 0.
constexpr const char* kReadCodes[] = {"", "basic", "regular", "extended", "one object"};

std::string ObjectName(std::uint8_t id) {
    return id < std::size(kObjectNames) ? kObjectNames[id] : "object " + Hex8(id);
}

std::string DescribeEncapsulated(const ModbusMessage& message, Body body) {
    const std::string unit = UnitText(message);
    if (!Has(body, 2, 1)) {
        return Head(message);
    }
    if (body[2] == kCanOpenReference) {
        return "CANopen General Reference " + unit + ", " + std::to_string(body.size() - 3) +
               " bytes";
    }
    if (body[2] != kDeviceIdentification) {
        return Head(message) + ", MEI type " + Hex8(body[2]);
    }
    if (IsRequest(message)) {
        std::string text = "Read Device Identification " + unit;
        if (Has(body, 3, 2)) {
            const std::uint8_t code = body[3];
            const bool named = code >= 1 && code < std::size(kReadCodes);
            text += ", " + (named ? std::string(kReadCodes[code]) : "code " + Hex8(code)) +
                    " from " + ObjectName(body[4]);
        }
        return text;
    }
    std::string text = unit + ":";
    std::string separator = " ";
    std::size_t at = 8;
    // Byte 7 is the number of objects, but the loop also stops where the next id and length do not
    // fit, so a count that is too high does no harm.
    for (int object = 0; Has(body, 7, 1) && object < body[7] && Has(body, at, 2); ++object) {
        const std::size_t length = body[at + 1];
        // A value cut short is shown as far as the body goes. Has has made sure that at + 2 is
        // within the body, so the subtraction below cannot wrap.
        const std::size_t end = std::min(at + 2 + length, body.size());
        text += separator + ObjectName(body[at]) + " \"" +
                PrintableText(body.subspan(at + 2, end - (at + 2))) + "\"";
        separator = ", ";
        at += 2 + length;
    }
    // A non-zero byte 5 says that more objects follow, and byte 6 is the id to go on from.
    // Checking byte 6 covers both.
    if (Has(body, 6, 1) && body[5] != 0) {
        text += ", more from " + ObjectName(body[6]);
    }
    return text;
}

// ---- the table ----

constexpr ModbusFunction kFunctions[] = {
    {1, "Read Coils", Fixed<8>, CountAt<2, 5>, ReadRead, DescribeRead},
    {2, "Read Discrete Inputs", Fixed<8>, CountAt<2, 5>, ReadRead, DescribeRead},
    {3, "Read Holding Registers", Fixed<8>, CountAt<2, 5>, ReadRead, DescribeRead},
    {4, "Read Input Registers", Fixed<8>, CountAt<2, 5>, ReadRead, DescribeRead},
    {5, "Write Single Coil", Fixed<8>, Fixed<8>, ReadSingleWrite, DescribeSingleWrite},
    {6, "Write Single Register", Fixed<8>, Fixed<8>, ReadSingleWrite, DescribeSingleWrite},
    {7, "Read Exception Status", Fixed<4>, Fixed<5>, ReadExceptionStatus,
     Appending<DescribeExceptionStatus>},
    {8, "Diagnostics", DiagnosticsLength, DiagnosticsLength, ReadNothing,
     Appending<DescribeDiagnostics>},
    {11, "Get Comm Event Counter", Fixed<4>, Fixed<8>, ReadNothing,
     Appending<DescribeEventCounter>},
    {12, "Get Comm Event Log", Fixed<4>, CountAt<2, 5>, ReadNothing, Appending<DescribeEventLog>},
    {15, "Write Multiple Coils", CountAt<6, 9>, Fixed<8>, ReadMultipleWrite, DescribeMultipleWrite},
    {16, "Write Multiple Registers", CountAt<6, 9>, Fixed<8>, ReadMultipleWrite,
     DescribeMultipleWrite},
    {17, "Report Server ID", Fixed<4>, CountAt<2, 5>, ReadNothing, Appending<DescribeServerId>},
    {20, "Read File Record", CountAt<2, 5>, CountAt<2, 5>, ReadNothing,
     Appending<DescribeFileRead>},
    {21, "Write File Record", CountAt<2, 5>, CountAt<2, 5>, ReadNothing,
     Appending<DescribeFileWrite>},
    {22, "Mask Write Register", Fixed<10>, Fixed<10>, ReadMaskWrite, Appending<DescribeMaskWrite>},
    {23, "Read/Write Multiple Registers", CountAt<10, 13>, CountAt<2, 5>, ReadReadWrite,
     Appending<DescribeReadWrite>},
    {24, "Read FIFO Queue", Fixed<6>, FifoResponseLength, ReadFifo, Appending<DescribeFifo>},
    {43, "Encapsulated Interface Transport", EncapsulatedRequestLength, EncapsulatedResponseLength,
     ReadNothing, Appending<DescribeEncapsulated>},
};

// Each code's place in the table plus one; 0 for a code it does not hold.
constexpr std::array<std::uint8_t, 128> kPlaces = [] {
    // Starts out all zero, which means absent; the stored place is one higher so that the first
    // row differs from that. Code 3 is at index 2 and gets 3.
    std::array<std::uint8_t, 128> places{};
    for (std::size_t index = 0; index < std::size(kFunctions); ++index) {
        // Evaluated at compile time, so a code of 128 or more in the table stops the build. If a
        // code were listed twice, the later row would win.
        places[kFunctions[index].code] = static_cast<std::uint8_t>(index + 1);
    }
    return places;
}();

}  // namespace

void AppendHex16(std::string& out, std::uint16_t value) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const char text[] = {'0',
                         'x',
                         kDigits[value >> 12],
                         kDigits[(value >> 8) & 0x0F],
                         kDigits[(value >> 4) & 0x0F],
                         kDigits[value & 0x0F]};
    // The array has no terminator, so its size must be passed.
    out.append(text, sizeof text);
}

void AppendNumber(std::string& out, std::uint32_t value) {
    // The largest 32-bit value has 10 digits, so the conversion cannot run out of room. to_chars
    // writes no terminator; `end` marks the length.
    char text[12];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    (void)error;
    out.append(text, end);
}

const char* ModbusExceptionName(std::uint8_t code) {
    for (const Named& named : kExceptions) {
        if (named.code == code) {
            return named.name;
        }
    }
    return nullptr;
}

const ModbusFunction* FindModbusFunction(std::uint8_t code) {
    // Codes of 128 and up, those with the exception bit set, lie outside the index and give
    // nullptr. Callers must strip the bit first.
    const std::uint8_t place = code < kPlaces.size() ? kPlaces[code] : 0;
    return place == 0 ? nullptr : &kFunctions[place - 1];
}

int ModbusRequestLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 2) {
        return modbusLength::kMoreBytes;
    }
    const ModbusFunction* function = FindModbusFunction(bytes[1]);
    return function ? function->requestLength(bytes, count) : modbusLength::kUntold;
}

int ModbusResponseLength(const std::uint8_t* bytes, std::size_t count) {
    if (count < 2) {
        return modbusLength::kMoreBytes;
    }
    // Must come before the lookup, which does not find codes with the exception bit. The 5 is
    // unit, function, exception code and two CRC bytes.
    if ((bytes[1] & 0x80) != 0) {
        return 5;
    }
    const ModbusFunction* function = FindModbusFunction(bytes[1]);
    return function ? function->responseLength(bytes, count) : modbusLength::kUntold;
}

}  // namespace korvane
