#include "PcapngExport.h"

#include <algorithm>

#include "CKovBloc.h"
#include "CustomFrameFields.h"
#include "FrameAnalyzer.h"
#include "ModbusAsciiText.h"
#include "PrintableText.h"
#include "RtacSerial.h"

namespace korvane {

namespace {

// Packets without bytes that wait for frames beyond this many are written at once: a capture of
// modem changes and no data keeps memory bounded (the packets' times still never go back).
constexpr std::size_t kWaitingLimit = 4096;
// Changes of a port's control lines kept for frames not yet written beyond this many are
// forgotten, the oldest first.
constexpr std::size_t kChangesLimit = 4096;
// LINKTYPE_BACNET_MS_TP: a packet is an MS/TP frame from its preamble on.
constexpr std::uint16_t kBacnetMstpLinkType = 165;

[[nodiscard]] bool IsData(std::uint8_t event) {
    return event == rtacSerial::eventType::kDataTxStart ||
           event == rtacSerial::eventType::kDataRxStart;
}

}  // namespace

PcapngExport::PcapngExport(ByteSink& sink, const Setup& setup)
    : writer_(sink, "Korvane", setup.comment),
      setup_(setup),
      clock_(setup.startTime),
      linkType_(setup.frames && setup.frames->protocol == FrameOptions::Protocol::Mstp
                    ? kBacnetMstpLinkType
                    : rtacSerial::kLinkType) {
    for (int channel = 0; channel < 2; ++channel) {
        const Channel& on = setup_.channels[static_cast<std::size_t>(channel)];
        if (on.port == 0) {
            continue;
        }
        const std::string description = "Channel " + std::to_string(channel + 1) +
                                        (channel == setup_.masterChannel ? " (master)" : "");
        (void)writer_.AddInterface(linkType_, InterfaceName(on.port, on.device), description);
        Interface added;
        added.port = on.port;
        added.channel = channel;
        interfaces_.push_back(std::move(added));
    }
    if (setup_.frames) {
        std::array<FrameSplitter::Port, 2> ports{};
        for (std::size_t channel = 0; channel < 2; ++channel) {
            ports[channel].number = setup_.channels[channel].port;
            ports[channel].line = setup_.channels[channel].line;
        }
        FrameOptions options = *setup_.frames;
        options.masterChannel = setup_.masterChannel;
        // A packet holds the frame's bytes only: each goes as soon as the line ends it.
        analyzer_ = std::make_unique<FrameAnalyzer>(options, ports, setup_.frequency,
                                                    FrameAnalyzer::Handing::AsTheyCome);
    }
}

// Defined here because unique_ptr needs the complete FrameAnalyzer type to delete it.
PcapngExport::~PcapngExport() = default;

std::string PcapngExport::InterfaceName(std::int32_t port, const std::string& device) {
    std::string name = "COM" + std::to_string(port);
    if (!device.empty()) {
        // A name is UTF-8 in the file: a path's other bytes are escaped.
        name += ' ';
        AppendPrintable({reinterpret_cast<const std::uint8_t*>(device.data()), device.size()},
                        name);
    }
    return name;
}

void PcapngExport::Add(std::uint64_t number, const CKovBloc& record) {
    if (!clock_) {
        clock_ = WallClock{0, record.startTicks};
    }
    const std::size_t interface = InterfaceOf(record.port);
    Interface& at = interfaces_[interface];
    if (rtacSerial::TellsModemLines(record)) {
        at.lines = rtacSerial::ControlLines(record.modemStatus);
        if (analyzer_) {
            at.changes.emplace_back(number, at.lines);
            if (at.changes.size() > kChangesLimit) {
                at.linesBefore = at.changes.front().second;
                at.changes.pop_front();
            }
        } else {
            at.linesBefore = at.lines;
        }
    }
    const std::uint8_t event = rtacSerial::EventOf(record, at.channel == setup_.masterChannel);
    if (!analyzer_) {  // the interfaces are RTAC serial ones
        Write(interface, record.startTicks, event, at.lines, record.data.get(),
              record.HasBytes() ? record.length : 0);
        return;
    }
    // The bytes go out in frames; what else the record tells waits for the frames before it.
    // The bytes of a port on neither channel make no frames: its records are packets of their
    // own, in their turn.
    if (IsData(event) && !analyzer_->Takes(record.port)) {
        waiting_.push_back(
            {record.startTicks, interface, event, at.lines,
             std::vector<std::uint8_t>(record.data.get(), record.data.get() + record.length)});
    } else if (!IsData(event)) {
        waiting_.push_back({record.startTicks, interface, event, at.lines, {}});
    }
    // The frames of a long record are written as its slices are cut.
    analyzer_->Add(number, RecordView::Of(record), frames_, [this] { WriteFrames(); });
    WriteFrames();
    if (waiting_.size() > kWaitingLimit) {
        const Waiting oldest = std::move(waiting_.front());
        waiting_.pop_front();
        Write(NotFrameInterface(oldest.interface), oldest.ticks, oldest.event, oldest.lines,
              oldest.bytes.data(), oldest.bytes.size());
    }
}

// Events later than the last frame stay queued here, as an open frame may still turn out to start
// before them. Without an analyzer nothing is held back.
void PcapngExport::Flush() {
    if (analyzer_) {
        analyzer_->Flush(frames_);
        WriteFrames();
    }
}

void PcapngExport::Idle(std::int64_t now) {
    if (analyzer_) {
        analyzer_->Idle(now, frames_);
        WriteFrames();
    }
}

void PcapngExport::Finish() {
    if (analyzer_) {
        analyzer_->Finish(frames_);
        WriteFrames();
        // No frame can follow now, so the rest of the queue goes out whatever its ticks.
        WriteWaiting(std::nullopt);
    }
}

std::size_t PcapngExport::InterfaceOf(std::int32_t port, int channel) {
    for (std::size_t i = 0; i < interfaces_.size(); ++i) {
        if (interfaces_[i].port == port && !interfaces_[i].isBeside) {
            return i;
        }
    }
    // A port that speaks only later, on a channel still free, or a port of neither channel (a
    // capture file's third port) gets an interface of its own.
    const std::string description = channel < 0
                                        ? std::string()
                                        : "Channel " + std::to_string(channel + 1) +
                                              (channel == setup_.masterChannel ? " (master)" : "");
    (void)writer_.AddInterface(linkType_, InterfaceName(port, {}), description);
    Interface added;
    added.port = port;
    added.channel = channel;
    interfaces_.push_back(std::move(added));
    return interfaces_.size() - 1;
}

std::uint8_t PcapngExport::LinesAt(std::size_t interface, std::uint64_t record) {
    Interface& at = interfaces_[interface];
    while (!at.changes.empty() && at.changes.front().first <= record) {
        at.linesBefore = at.changes.front().second;
        at.changes.pop_front();
    }
    return at.linesBefore;
}

std::uint64_t PcapngExport::Nanoseconds(std::int64_t ticks) const {
    if (!clock_) {
        return 0;
    }
    const auto at = clock_->UnixNanosecondsAt(ticks, setup_.frequency);
    // The result is unsigned, so a failed conversion or a time before 1970 becomes 0 instead of
    // wrapping to a huge value.
    return at && *at > 0 ? static_cast<std::uint64_t>(*at) : 0;
}

PcapngWriter::Direction PcapngExport::DirectionOf(std::size_t interface) const {
    const int channel = interfaces_[interface].channel;
    if (channel < 0) {
        return PcapngWriter::Direction::Unknown;
    }
    return channel == setup_.masterChannel ? PcapngWriter::Direction::Outbound
                                           : PcapngWriter::Direction::Inbound;
}

void PcapngExport::Write(std::size_t interface, std::int64_t ticks, std::uint8_t event,
                         std::uint8_t lines, const std::uint8_t* bytes, std::size_t count) {
    // Packets go out in time order: one that waited behind a frame longer than memory allows
    // (kWaitingLimit) is never followed by an earlier one.
    const std::uint64_t nanoseconds = std::max(Nanoseconds(ticks), lastNanoseconds_);
    lastNanoseconds_ = nanoseconds;
    rtacSerial::Packet(packet_, nanoseconds, event, lines, bytes, count);
    writer_.WritePacket(static_cast<std::uint32_t>(interface), nanoseconds, DirectionOf(interface),
                        packet_);
    ++packets_;
}

std::size_t PcapngExport::NotFrameInterface(std::size_t interface) {
    if (linkType_ == rtacSerial::kLinkType) {
        return interface;
    }
    if (!interfaces_[interface].beside) {
        const std::int32_t port = interfaces_[interface].port;
        const int channel = interfaces_[interface].channel;
        (void)writer_.AddInterface(rtacSerial::kLinkType, InterfaceName(port, {}),
                                   channel < 0
                                       ? "Line events"
                                       : "Channel " + std::to_string(channel + 1) + " line events");
        Interface added;
        added.port = port;
        added.channel = channel;
        added.isBeside = true;
        interfaces_.push_back(std::move(added));
        interfaces_[interface].beside = interfaces_.size() - 1;
    }
    return *interfaces_[interface].beside;
}

void PcapngExport::WriteFrame(std::size_t interface, std::int64_t ticks,
                              std::span<const std::uint8_t> bytes) {
    const std::uint64_t nanoseconds = std::max(Nanoseconds(ticks), lastNanoseconds_);
    lastNanoseconds_ = nanoseconds;
    writer_.WritePacket(static_cast<std::uint32_t>(interface), nanoseconds, DirectionOf(interface),
                        bytes);
    ++packets_;
}

void PcapngExport::WriteFrames() {
    analyzer_->Amendments().clear();  // a packet does not tell what was found of its frame
    for (const AnalysedFrame& analysed : frames_) {
        const Frame& frame = analysed.frame;
        WriteWaiting(frame.firstTicks);
        const std::size_t interface = InterfaceOf(frame.port, frame.channel);
        if (linkType_ == kBacnetMstpLinkType) {
            WriteFrame(interface, frame.firstTicks,
                       std::span(frame.bytes.data(), frame.bytes.size()));
            continue;
        }
        const bool fromMaster = frame.channel == setup_.masterChannel;
        // Wireshark reads Modbus RTU, not ASCII: a whole ASCII frame goes as the RTU frame that
        // says the same, its CRC holding where the LRC held; bytes that make no frame go as
        // they came.
        // A described framing's whole frame goes as its payload (what a dissector of the
        // protocol it carries reads), a frame that is not whole as it came.
        const bool rtu =
            (setup_.frames->protocol == FrameOptions::Protocol::ModbusAscii &&
             ModbusAsciiText::RtuEquivalent(frame.bytes, rtu_)) ||
            (setup_.frames->protocol == FrameOptions::Protocol::Custom && setup_.frames->custom &&
             CustomFrameFields::Payload(*setup_.frames->custom, frame.bytes, unstuffed_, rtu_));
        Write(
            interface, frame.firstTicks,
            fromMaster ? rtacSerial::eventType::kDataTxStart : rtacSerial::eventType::kDataRxStart,
            LinesAt(interface, frame.firstRecord), rtu ? rtu_.data() : frame.bytes.data(),
            rtu ? rtu_.size() : frame.bytes.size());
    }
    frames_.clear();
}

void PcapngExport::WriteWaiting(std::optional<std::int64_t> upTo) {
    while (!waiting_.empty() && (!upTo || waiting_.front().ticks <= *upTo)) {
        const Waiting next = std::move(waiting_.front());
        waiting_.pop_front();
        Write(NotFrameInterface(next.interface), next.ticks, next.event, next.lines,
              next.bytes.data(), next.bytes.size());
    }
}

}  // namespace korvane
