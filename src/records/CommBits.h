#pragma once

#include <cstdint>

// The bit values that capture records carry, as the serial port drivers report them. They are
// stored in capture files unchanged, so their values never change.
namespace korvane {

namespace event {
inline constexpr std::uint32_t kRxChar = 0x0001;   // character received
inline constexpr std::uint32_t kRxFlag = 0x0002;   // event character received
inline constexpr std::uint32_t kTxEmpty = 0x0004;  // output buffer empty
inline constexpr std::uint32_t kCts = 0x0008;      // CTS changed
inline constexpr std::uint32_t kDsr = 0x0010;      // DSR changed
inline constexpr std::uint32_t kRlsd = 0x0020;     // RLSD (carrier detect) changed
inline constexpr std::uint32_t kBreak = 0x0040;    // break received
inline constexpr std::uint32_t kErr = 0x0080;      // line error
inline constexpr std::uint32_t kRing = 0x0100;     // ring indicator
}  // namespace event

namespace lineError {
inline constexpr std::uint32_t kRxOver = 0x0001;    // input buffer overflow
inline constexpr std::uint32_t kOverrun = 0x0002;   // character-buffer overrun
inline constexpr std::uint32_t kRxParity = 0x0004;  // parity error
inline constexpr std::uint32_t kFrame = 0x0008;     // framing error
inline constexpr std::uint32_t kBreak = 0x0010;     // break
inline constexpr std::uint32_t kTxFull = 0x0100;    // output buffer full
inline constexpr std::uint32_t kPto = 0x0200;       // parallel time-out
inline constexpr std::uint32_t kIoe = 0x0400;       // I/O error
inline constexpr std::uint32_t kDns = 0x0800;       // device not selected
inline constexpr std::uint32_t kOop = 0x1000;       // out of paper
inline constexpr std::uint32_t kMode = 0x8000;      // mode not supported
}  // namespace lineError

namespace modemLine {
inline constexpr std::uint32_t kCtsOn = 0x10;
inline constexpr std::uint32_t kDsrOn = 0x20;
inline constexpr std::uint32_t kRingOn = 0x40;
inline constexpr std::uint32_t kRlsdOn = 0x80;
}  // namespace modemLine

namespace comStat {
inline constexpr std::uint32_t kCtsHold = 0x01;
inline constexpr std::uint32_t kDsrHold = 0x02;
inline constexpr std::uint32_t kRlsdHold = 0x04;
inline constexpr std::uint32_t kXoffHold = 0x08;
inline constexpr std::uint32_t kXoffSent = 0x10;
inline constexpr std::uint32_t kEof = 0x20;
inline constexpr std::uint32_t kTxim = 0x40;
}  // namespace comStat

}  // namespace korvane
