#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace korvane {

// What a link frame of format FT 1.2 says, read from its bytes: the single character `E5`, a
// fixed frame `10 C A CS 16` or a variable frame `68 L L 68 C A ASDU CS 16` (the checksum the sum
// of the bytes from the control to the ASDU's end, modulo 256). The control tells primary or
// secondary, the function and FCB and FCV (primary) or ACD and DFC (secondary). An ASDU begins
// with its type identification, variable structure qualifier, cause of transmission and common
// address, then its first information object's address: for IEC 60870-5-101 a cause of one
// byte, a common address of one and an object address of two (as the link address, the
// protocol's settings most used); for IEC 60870-5-103 each of one byte and the object's
// function type and information number.
struct Ft12Message {
    enum class Standard : std::uint8_t { Iec101, Iec103 };
    enum class Kind : std::uint8_t { None, Single, Fixed, Variable };

    Kind kind = Kind::None;
    Standard standard = Standard::Iec101;
    std::uint8_t control = 0;
    std::uint16_t address = 0;
    int addressSize = 1;
    bool checksumGood = false;
    bool endGood = false;
    bool lengthsAgree = true;  // a variable frame's two lengths and starts
    std::uint8_t checksum = 0;
    std::uint8_t checksumExpected = 0;
    std::span<const std::uint8_t> asdu;  // of the bytes read: they outlive the message

    [[nodiscard]] bool Primary() const { return (control & 0x40) != 0; }
    [[nodiscard]] std::uint8_t Function() const { return control & 0x0F; }

    // Reads a frame; what is missing or wrong shows in its fields.
    [[nodiscard]] static Ft12Message Read(std::span<const std::uint8_t> bytes, Standard standard,
                                          int addressSize);

    // "Primary User Data Confirm FCB 1 FCV 1, address 1: C_IC_NA_1 Interrogation command, COT
    // Activation (6), CA 1, IOA 0"; appended to `out`.
    void AppendSummary(std::string& out) const;
    // What is wrong with the frame ("checksum bad (expected 4B)", "no end 16", "header's lengths
    // or starts differ"); empty when nothing is, or when the bytes make no frame.
    [[nodiscard]] std::string Problem() const;

    // "Reset Remote Link", "User Data Respond"; "Function 7" for one the standard does not
    // define.
    [[nodiscard]] static std::string FunctionName(bool primary, std::uint8_t code);
    // "M_SP_NA_1 Single-point information" (101) or "Time-tagged message" (103); "Type 200" for
    // one the standard does not define.
    [[nodiscard]] static std::string TypeName(Standard standard, std::uint8_t type);
    // "Spontaneous"; "Cause 50" for one the standard does not define.
    [[nodiscard]] static std::string CauseName(Standard standard, std::uint8_t cause);
};

}  // namespace korvane
