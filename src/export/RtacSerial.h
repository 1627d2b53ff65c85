#pragma once

#include <array>
#include <cstdint>
#include <vector>

namespace korvane {

class CKovBloc;

// The packets of link type 250 (LINKTYPE_RTAC_SERIAL): a 12-byte big-endian header (seconds and
// microseconds since 1970, the event type, the control lines, a footer of 0), then the bytes.
namespace rtacSerial {

inline constexpr std::uint16_t kLinkType = 250;
inline constexpr std::size_t kHeaderSize = 12;

namespace eventType {
inline constexpr std::uint8_t kStatusChange = 0x00;
inline constexpr std::uint8_t kDataTxStart = 0x01;
inline constexpr std::uint8_t kDataRxStart = 0x02;
inline constexpr std::uint8_t kCaptureDataLost = 0x05;
inline constexpr std::uint8_t kFramingError = 0x07;
inline constexpr std::uint8_t kParityError = 0x08;
inline constexpr std::uint8_t kBreak = 0x09;
inline constexpr std::uint8_t kOverflow = 0x0A;
}  // namespace eventType

namespace controlLine {
inline constexpr std::uint8_t kCts = 0x01;
inline constexpr std::uint8_t kDcd = 0x02;
inline constexpr std::uint8_t kDsr = 0x04;
inline constexpr std::uint8_t kRts = 0x08;
inline constexpr std::uint8_t kDtr = 0x10;
inline constexpr std::uint8_t kRing = 0x20;
}  // namespace controlLine

// What a record of a capture is as one packet's event: the capture's own loss (a lost port) first,
// then a line error (framing, parity, break, overflow, in that order), then received bytes (the
// master's channel sends, the other receives), else a change of the modem lines or of the port's
// state.
[[nodiscard]] std::uint8_t EventOf(const CKovBloc& record, bool fromMaster);
// Whether the record tells the modem lines' state (a change of CTS, DSR, RING or DCD).
[[nodiscard]] bool TellsModemLines(const CKovBloc& record);
// The control-line bits of a record's modem status (CTS, DSR, RING and DCD; a monitor never sees
// the RTS and DTR it does not drive).
[[nodiscard]] std::uint8_t ControlLines(std::uint32_t modemStatus);

// A packet: the header for the time (nanoseconds since 1970), the event and the lines, then the
// bytes.
void Packet(std::vector<std::uint8_t>& packet, std::uint64_t nanoseconds, std::uint8_t event,
            std::uint8_t lines, const std::uint8_t* bytes, std::size_t count);

}  // namespace rtacSerial
}  // namespace korvane
