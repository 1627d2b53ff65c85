#include "ModbusTransactions.h"

#include <utility>

namespace korvane {

void ModbusTransactions::Flush(std::vector<AnalysedFrame>& out) {
    HandOver(held_, out);
    waiting_ = false;
}

void ModbusTransactions::GiveUp(std::vector<AnalysedFrame>& out) {
    if (waiting_) {
        held_.front().status |= frameStatus::kNoResponse;
    }
    Flush(out);
}

void ModbusTransactions::Add(AnalysedFrame&& frame, std::vector<AnalysedFrame>& out) {
    if (waiting_ && frame.frame.firstTicks - held_.front().frame.lastTicks > timeoutTicks_) {
        GiveUp(out);
    }
    if (!frame.modbus || (frame.status & frameStatus::kIncomplete) != 0) {
        if (waiting_) {
            held_.push_back(std::move(frame));
        } else {
            out.push_back(std::move(frame));
        }
        return;
    }
    const ModbusMessage& message = *frame.modbus;
    if (message.role == FrameRole::Request) {
        GiveUp(out);  // a new request: the one before gets no answer any more
        if (message.unit == 0) {
            out.push_back(std::move(frame));  // a broadcast is never answered
            return;
        }
        held_.push_back(std::move(frame));
        waiting_ = true;
        return;
    }
    // A response.
    if (waiting_) {
        AnalysedFrame& request = held_.front();
        const ModbusMessage& asked = *request.modbus;
        if (asked.unit == message.unit && asked.function == message.function) {
            const std::int64_t time = frame.frame.firstTicks - request.frame.lastTicks;
            frame.responseTicks = time;
            request.responseTicks = time;
            if (message.bits && asked.quantity && frame.modbus->values.size() > *asked.quantity) {
                frame.modbus->values.resize(*asked.quantity);
            }
            held_.push_back(std::move(frame));
            Flush(out);
            return;
        }
    }
    frame.status |= frameStatus::kUnexpected;
    if (waiting_) {
        held_.push_back(std::move(frame));
    } else {
        out.push_back(std::move(frame));
    }
}

void ModbusTransactions::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    if (waiting_ && now - held_.front().frame.lastTicks > timeoutTicks_) {
        GiveUp(out);
    }
}

void ModbusTransactions::Finish(std::int64_t end, std::vector<AnalysedFrame>& out) {
    Idle(end, out);
    Flush(out);
}

}  // namespace korvane
