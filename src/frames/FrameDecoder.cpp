#include "FrameDecoder.h"

#include <utility>

namespace korvane {

FrameDecoder::FrameDecoder(const FrameOptions& options, std::int64_t frequency,
                           ModbusTransactions::Handing handing)
    : protocol_(options.protocol),
      transactions_(options.timeoutMicroseconds * frequency / 1'000'000, handing) {}

std::vector<AnalysedFrame>& FrameDecoder::Incoming() {
    return protocol_ == FrameOptions::Protocol::ModbusRtu ? transactions_.Incoming() : incoming_;
}

void FrameDecoder::Settle(std::vector<AnalysedFrame>& out) {
    std::vector<AnalysedFrame>& incoming = Incoming();
    const bool modbus = protocol_ == FrameOptions::Protocol::ModbusRtu;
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
            ModbusMessage::Read(row->frame, row->modbus.emplace());
            if (row->modbus->exception) {
                row->status |= frameStatus::kException;
            }
        }
    }
    if (modbus) {
        transactions_.Settle(out);
    } else {
        HandOver(incoming_, out);
    }
    read_ = incoming.size();
}

void FrameDecoder::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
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
