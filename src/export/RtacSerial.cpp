/*
 * Turns capture records into serial-line packets in three independent steps. One function reduces
 * a record's error and event masks to a single event code, one translates modem status into
 * control-line bits, and Packet lays out the header and bytes from such values. They share no
 * state; the caller owns the buffer that Packet fills.
 */
#include "RtacSerial.h"

#include "CKovBloc.h"
#include "CommBits.h"

namespace korvane::rtacSerial {

namespace {

constexpr std::uint32_t kModemEvents = event::kCts | event::kDsr | event::kRing | event::kRlsd;

void BigEndian32(std::vector<std::uint8_t>& packet, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) {
        packet.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

}  // namespace

// A packet carries one event code, so the first test that matches wins: a record with both kFrame
// and kRxParity set gives kFramingError.
std::uint8_t EventOf(const CKovBloc& record, bool fromMaster) {
    if (record.TellsPortLost()) {
        return eventType::kCaptureDataLost;
    }
    const std::uint32_t errors = record.errorMask;
    if ((errors & lineError::kFrame) != 0) {
        return eventType::kFramingError;
    }
    if ((errors & lineError::kRxParity) != 0) {
        return eventType::kParityError;
    }
    // A break can show in either mask, so both are tested.
    if ((errors & lineError::kBreak) != 0 || (record.eventMask & event::kBreak) != 0) {
        return eventType::kBreak;
    }
    if ((errors & (lineError::kRxOver | lineError::kOverrun)) != 0) {
        return eventType::kOverflow;
    }
    if (record.HasBytes()) {
        return fromMaster ? eventType::kDataTxStart : eventType::kDataRxStart;
    }
    return eventType::kStatusChange;
}

bool TellsModemLines(const CKovBloc& record) {
    return (record.eventMask & kModemEvents) != 0;
}

std::uint8_t ControlLines(std::uint32_t modemStatus) {
    std::uint8_t lines = 0;
    if ((modemStatus & modemLine::kCtsOn) != 0) {
        lines |= controlLine::kCts;
    }
    if ((modemStatus & modemLine::kRlsdOn) != 0) {
        lines |= controlLine::kDcd;
    }
    if ((modemStatus & modemLine::kDsrOn) != 0) {
        lines |= controlLine::kDsr;
    }
    if ((modemStatus & modemLine::kRingOn) != 0) {
        lines |= controlLine::kRing;
    }
    return lines;
}

void Packet(std::vector<std::uint8_t>& packet, std::uint64_t nanoseconds, std::uint8_t event,
            std::uint8_t lines, const std::uint8_t* bytes, std::size_t count) {
    packet.clear();
    // A time of 1'500'002'999 ns gives 1 second and 500'002 microseconds; the rest below a
    // microsecond is dropped.
    BigEndian32(packet, static_cast<std::uint32_t>(nanoseconds / 1'000'000'000));
    BigEndian32(packet, static_cast<std::uint32_t>(nanoseconds % 1'000'000'000 / 1000));
    packet.push_back(event);
    packet.push_back(lines);
    packet.push_back(0);  // footer
    packet.push_back(0);
    // With a count of 0 the pointer is not used, and the packet is the header alone.
    if (count != 0) {
        packet.insert(packet.end(), bytes, bytes + count);
    }
}

}  // namespace korvane::rtacSerial
