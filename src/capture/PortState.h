#pragma once

#include <cstdint>
#include <string>

#include "LineSettings.h"

namespace korvane {

// How DTR and RTS are driven while the port is open.
enum class LineControl : std::uint8_t { Disabled, Enabled, Handshake, Toggle };

// The port driver's configuration record. The capture engine reads it from the port, changes some
// fields and writes it back; the backends keep the state they were given and return it as given,
// whatever the hardware rounds or ignores.
struct PortState {
    LineSettings line;
    bool binary = true;
    bool parityCheck = false;
    bool ctsOutputFlow = false;
    bool dsrOutputFlow = false;
    LineControl dtrControl = LineControl::Enabled;
    bool dsrSensitivity = false;
    bool txContinueOnXoff = false;
    bool xonXoffOutput = false;
    bool xonXoffInput = false;
    bool errorCharReplacement = false;
    bool discardNull = false;
    LineControl rtsControl = LineControl::Enabled;
    bool abortOnError = false;
    std::uint16_t xonLimit = 2048;
    std::uint16_t xoffLimit = 512;
    char xonChar = 0x11;
    char xoffChar = 0x13;
    char errorChar = 0;
    char eofChar = 0;
    char eventChar = 0;  // 0: no event character

    friend bool operator==(const PortState&, const PortState&) = default;
};

// The driver's read and write time-outs, in milliseconds.
struct PortTimeouts {
    std::uint32_t readInterval = 0;
    std::uint32_t readTotalMultiplier = 0;
    std::uint32_t readTotalConstant = 0;
    std::uint32_t writeTotalMultiplier = 0;
    std::uint32_t writeTotalConstant = 0;
};

// The port's status block as reported with the line errors.
struct ComStat {
    std::uint32_t flags = 0;
    std::uint32_t inQueue = 0;
    std::uint32_t outQueue = 0;
};

namespace purge {
inline constexpr std::uint32_t kTxAbort = 0x0001;
inline constexpr std::uint32_t kRxAbort = 0x0002;
inline constexpr std::uint32_t kTxClear = 0x0004;
inline constexpr std::uint32_t kRxClear = 0x0008;
inline constexpr std::uint32_t kClearBoth = kTxClear | kRxClear;
inline constexpr std::uint32_t kAll = kTxAbort | kRxAbort | kTxClear | kRxClear;
}  // namespace purge

// True when a driver accepts these line settings: 5 to 8 data bits, a known parity, and stop bits
// as a UART allows them (one and a half only with 5 data bits, two not with 5 data bits).
[[nodiscard]] bool IsAcceptedLine(const LineSettings& line);
// Which stop bits go with which data bits.
inline constexpr const char* kStopBitsRule =
    "1.5 stop bits go with 5 data bits only, 2 stop bits with 6 to 8";
// Why a port refuses `line`, whose speed, data bits and parity it takes: "a port does not take
// 1.5 stop bits with 8 data bits (1.5 stop bits go with 5 data bits only, 2 stop bits with 6 to
// 8)".
[[nodiscard]] std::string DescribeRefusedStopBits(const LineSettings& line);

}  // namespace korvane
