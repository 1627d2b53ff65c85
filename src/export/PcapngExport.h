#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "FrameOptions.h"
#include "LineSettings.h"
#include "PcapngWriter.h"
#include "WallClock.h"

namespace korvane {

class ByteSink;
class CKovBloc;
class FrameAnalyzer;
struct AnalysedFrame;

// A capture as a pcapng stream for Wireshark, link type 250 (RTAC serial): one interface per
// channel, one packet per record (or, with a protocol, per frame and per record that is no
// received data; a Modbus ASCII frame as the Modbus RTU frame that says the same, a described
// framing's frame as its payload), written as they
// come so that a live capture or a file of any size streams through with bounded memory. BACnet
// MS/TP frames go on link type 165 (LINKTYPE_BACNET_MS_TP, the frame from its preamble on), and
// what else a port's records tell on an RTAC serial interface of the port's beside it.
//
// Times are the capture's wall-clock times; a capture that does not say when it started starts at
// 0 (its first record). Received bytes are data events: the master's channel as "TX start" and
// outbound, the other as "RX start" and inbound.
class PcapngExport {
  public:
    struct Channel {
        std::int32_t port = 0;  // 0: the channel is off
        std::string device;     // the device path, when known
        LineSettings line;
    };
    struct Setup {
        std::array<Channel, 2> channels;
        int masterChannel = 0;  // 0 for Channel 1, 1 for Channel 2
        std::int64_t frequency = 0;
        std::optional<WallClock> startTime;
        // Each frame of this protocol is one packet.
        std::optional<FrameOptions> frames;
        // The section's comment (Wireshark shows it in Statistics > Capture File Properties);
        // none when empty.
        std::string comment;
    };

    // Writes the section header and one interface per channel that is on.
    PcapngExport(ByteSink& sink, const Setup& setup);
    ~PcapngExport();
    PcapngExport(const PcapngExport&) = delete;
    PcapngExport& operator=(const PcapngExport&) = delete;

    // The capture's next record, numbered `number` in the capture's order.
    void Add(std::uint64_t number, const CKovBloc& record);
    // A live capture's records so far have been added: the frames they make sure of go out now
    // (frames otherwise go out a group of records at a time).
    void Flush();
    // A live capture received nothing until `now` (ticks): frames that this ends go out.
    void Idle(std::int64_t now);
    // The capture ends: every frame still open goes out.
    void Finish();

    [[nodiscard]] std::uint64_t PacketCount() const { return packets_; }
    // "COM3 /dev/ttyUSB0": the interface name of a port.
    [[nodiscard]] static std::string InterfaceName(std::int32_t port, const std::string& device);

  private:
    struct Interface {
        std::int32_t port = 0;
        int channel = -1;        // -1: a port of neither channel
        std::uint8_t lines = 0;  // as the last record told them
        // The changes of the lines not yet behind every frame written (by record number), and
        // the lines before the first of them: a frame's packet carries the lines of its start.
        std::deque<std::pair<std::uint64_t, std::uint8_t>> changes;
        std::uint8_t linesBefore = 0;
        // Of link type 165: its port's packets that are no frame go on this RTAC serial one.
        std::optional<std::size_t> beside;
        bool isBeside = false;  // it is one such, found by its frames' interface only
    };
    // A packet of a record waiting for the frames before it: one without bytes, or the bytes of
    // a port on neither channel.
    struct Waiting {
        std::int64_t ticks = 0;
        std::size_t interface = 0;
        std::uint8_t event = 0;
        std::uint8_t lines = 0;
        std::vector<std::uint8_t> bytes;
    };

    // The interface of `port`; a port without one gets one, named after `channel` where it is
    // one's (-1: neither).
    [[nodiscard]] std::size_t InterfaceOf(std::int32_t port, int channel = -1);
    // The lines of `interface` as of record `record` (changes before it are then forgotten).
    [[nodiscard]] std::uint8_t LinesAt(std::size_t interface, std::uint64_t record);
    [[nodiscard]] std::uint64_t Nanoseconds(std::int64_t ticks) const;
    [[nodiscard]] PcapngWriter::Direction DirectionOf(std::size_t interface) const;
    void Write(std::size_t interface, std::int64_t ticks, std::uint8_t event, std::uint8_t lines,
               const std::uint8_t* bytes, std::size_t count);
    // An MS/TP frame's packet: its bytes alone.
    void WriteFrame(std::size_t interface, std::int64_t ticks, std::span<const std::uint8_t> bytes);
    // Where a packet that is no frame of `interface` goes.
    [[nodiscard]] std::size_t NotFrameInterface(std::size_t interface);
    void WriteFrames();
    void WriteWaiting(std::optional<std::int64_t> upTo);

    PcapngWriter writer_;
    Setup setup_;
    std::vector<Interface> interfaces_;
    std::optional<WallClock> clock_;  // the start time, or the first record's ticks as 0
    std::unique_ptr<FrameAnalyzer> analyzer_;
    std::vector<AnalysedFrame> frames_;
    std::deque<Waiting> waiting_;
    std::vector<std::uint8_t> packet_;
    // A Modbus ASCII frame's Modbus RTU equivalent, or a described framing's payload.
    std::vector<std::uint8_t> rtu_;
    std::vector<std::uint8_t> unstuffed_;  // a stuffed frame's content
    std::uint64_t packets_ = 0;
    std::uint64_t lastNanoseconds_ = 0;  // of the packet written last
    // The link type of the ports' interfaces: 165 for MS/TP frames, 250 (RTAC serial) otherwise.
    std::uint16_t linkType_ = 0;
};

}  // namespace korvane
