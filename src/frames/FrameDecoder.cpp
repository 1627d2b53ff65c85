/*
 * Sets status bits on the frames put into Incoming, reads the message of Modbus ones, and passes
 * them out through Settle, Idle or Finish. Protocols that pair requests with responses keep their
 * waiting frames inside transactions_, the others in incoming_, and Pairs makes that choice for
 * all methods. read_ counts the waiting frames already read, so it is set again after each
 * hand-over.
 */
#include "FrameDecoder.h"

#include <utility>

#include "ModbusAsciiText.h"

namespace korvane {

namespace {

// Whether the protocol's frames carry link addresses that pair a request with its response.
bool PairsByLinkAddress(FrameOptions::Protocol protocol) {
    return protocol == FrameOptions::Protocol::Iec101 || protocol == FrameOptions::Protocol::Iec103;
}

}  // namespace

// The timeout becomes counter ticks, multiplied before the division to keep the fraction: 1'500
// microseconds at 1'000'000 ticks a second are 1'500 ticks.
FrameDecoder::FrameDecoder(const FrameOptions& options, std::int64_t frequency,
                           ModbusTransactions::Handing handing)
    : protocol_(options.protocol),
      transactions_(options.timeoutMicroseconds * frequency / 1'000'000, handing,
                    PairsByLinkAddress(options.protocol) ? ModbusTransactions::Pairing::LinkAddress
                                                         : ModbusTransactions::Pairing::Modbus) {}

bool FrameDecoder::Pairs() const {
    return FrameOptions::CarriesModbus(protocol_) || PairsByLinkAddress(protocol_);
}

std::vector<AnalysedFrame>& FrameDecoder::Incoming() {
    return Pairs() ? transactions_.Incoming() : incoming_;
}

void FrameDecoder::Settle(std::vector<AnalysedFrame>& out) {
    std::vector<AnalysedFrame>& incoming = Incoming();
    const bool modbus = FrameOptions::CarriesModbus(protocol_);
    const bool ascii = protocol_ == FrameOptions::Protocol::ModbusAscii;
    // Starts after the frames read by earlier calls, since reading one again would replace its
    // message.
    for (auto row = incoming.begin() + static_cast<std::ptrdiff_t>(read_); row != incoming.end();
         ++row) {
        if (row->frame.checkFailed) {
            row->status |= frameStatus::kCheckBad;
        }
        if (row->frame.incomplete) {
            row->status |= frameStatus::kIncomplete;
        }
        if (row->frame.cut) {
            row->status |= frameStatus::kCut;
        }
        if (row->frame.lineErrors != 0) {
            row->status |= frameStatus::kLineError;
        }
        if (modbus) {
            if (row->frame.pauseTicks != 0) {
                row->status |= frameStatus::kPauseInside;
            }
            // Both branches emplace a message first, so row->modbus holds one below whatever the
            // reading returns.
            if (ascii) {
                (void)ModbusAsciiText::Read(row->frame, row->modbus.emplace());
            } else {
                ModbusMessage::Read(row->frame, row->modbus.emplace());
            }
            if (row->modbus->exception) {
                row->status |= frameStatus::kException;
            }
        }
    }
    if (Pairs()) {
        transactions_.Settle(out);
    } else {
        HandOver(incoming_, out);
    }
    // Taken after the hand-over, when only frames already read remain: if 3 of 5 leave, read_
    // becomes 2.
    read_ = incoming.size();
}

void FrameDecoder::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    // New frames must be read and offered for pairing before the time is judged, as one may answer
    // the waiting request.
    Settle(out);
    transactions_.Idle(now, out);
    read_ = Incoming().size();
}

void FrameDecoder::Finish(std::int64_t end, std::vector<AnalysedFrame>& out) {
    Settle(out);
    transactions_.Finish(end, out);
    read_ = Incoming().size();
}

}  // namespace korvane
