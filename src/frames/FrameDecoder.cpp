#include "FrameDecoder.h"

#include <utility>

namespace korvane {

FrameDecoder::FrameDecoder(const FrameOptions& options, std::int64_t frequency)
    : protocol_(options.protocol),
      transactions_(options.timeoutMicroseconds * frequency / 1'000'000) {}

void FrameDecoder::Read(std::vector<AnalysedFrame>& frames, std::vector<AnalysedFrame>& out) {
    for (AnalysedFrame& row : frames) {
        if (row.frame.checkFailed) {
            row.status |= frameStatus::kCheckBad;
        }
        if (row.frame.incomplete) {
            row.status |= frameStatus::kIncomplete;
        }
        if (row.frame.lineErrors != 0) {
            row.status |= frameStatus::kLineError;
        }
    }
    if (protocol_ != FrameOptions::Protocol::ModbusRtu) {
        HandOver(frames, out);
        return;
    }
    for (AnalysedFrame& row : frames) {
        row.modbus = ModbusMessage::Read(row.frame);
        if (row.modbus->exception) {
            row.status |= frameStatus::kException;
        }
        transactions_.Add(std::move(row), out);
    }
    frames.clear();
}

void FrameDecoder::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    transactions_.Idle(now, out);
}

void FrameDecoder::Finish(std::int64_t end, std::vector<AnalysedFrame>& out) {
    transactions_.Finish(end, out);
}

}  // namespace korvane
