#include "FrameAnalyzer.h"

#include <algorithm>

#include "CKovBloc.h"

namespace korvane {

FrameAnalyzer::FrameAnalyzer(const FrameOptions& options,
                             const std::array<FrameSplitter::Port, 2>& ports,
                             std::int64_t frequency)
    : options_(options),
      splitter_(options, ports, frequency),
      transactions_(options.timeoutMicroseconds * frequency / 1'000'000) {}

void FrameAnalyzer::Read(std::vector<Frame>& frames, std::vector<AnalysedFrame>& out) {
    for (Frame& frame : frames) {
        AnalysedFrame row;
        row.frame = std::move(frame);
        if (row.frame.checkFailed) {
            row.status |= frameStatus::kCheckBad;
        }
        if (row.frame.incomplete) {
            row.status |= frameStatus::kIncomplete;
        }
        if (row.frame.lineErrors != 0) {
            row.status |= frameStatus::kLineError;
        }
        if (options_.protocol != FrameOptions::Protocol::ModbusRtu) {
            out.push_back(std::move(row));
            continue;
        }
        row.modbus = ModbusMessage::Read(row.frame.bytes, row.frame.role);
        if (row.modbus->exception) {
            row.status |= frameStatus::kException;
        }
        transactions_.Add(std::move(row), out);
    }
    frames.clear();
}

void FrameAnalyzer::Add(std::uint64_t number, const CKovBloc& record,
                        std::vector<AnalysedFrame>& out) {
    latest_ = std::max(latest_, record.startTicks);
    splitter_.Add(number, record, frames_);
    Read(frames_, out);
}

void FrameAnalyzer::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    splitter_.Idle(now, frames_);
    Read(frames_, out);
    transactions_.Idle(now, out);
}

void FrameAnalyzer::Finish(std::vector<AnalysedFrame>& out) {
    splitter_.Finish(frames_);
    Read(frames_, out);
    transactions_.Finish(latest_, out);
}

}  // namespace korvane
