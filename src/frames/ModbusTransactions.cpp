#include "ModbusTransactions.h"

#include <algorithm>
#include <utility>

namespace korvane {

void ModbusTransactions::GiveUp() {
    if (waiting_ != kNone) {
        held_[waiting_].status |= frameStatus::kNoResponse;
        waiting_ = kNone;
    }
}

void ModbusTransactions::HandDecided(std::vector<AnalysedFrame>& out) {
    if (waiting_ == kNone) {
        HandOver(held_, out);
    } else if (waiting_ != 0) {
        const auto decided = static_cast<std::ptrdiff_t>(waiting_);
        for (auto frame = held_.begin(); frame != held_.begin() + decided; ++frame) {
            out.push_back(std::move(*frame));
        }
        held_.erase(held_.begin(), held_.begin() + decided);
        waiting_ = 0;
    }
    settled_ = held_.size();
}

void ModbusTransactions::Pair(AnalysedFrame& frame, std::size_t index) {
    if (waiting_ != kNone &&
        frame.frame.firstTicks - held_[waiting_].frame.lastTicks > timeoutTicks_) {
        GiveUp();
    }
    if (!frame.modbus || (frame.status & frameStatus::kIncomplete) != 0) {
        return;
    }
    const ModbusMessage& message = *frame.modbus;
    if (message.role == FrameRole::Request) {
        GiveUp();  // a new request: the one before gets no answer any more
        if (message.unit != 0) {
            waiting_ = index;  // a broadcast is never answered
        }
        return;
    }
    // A response.
    if (waiting_ != kNone) {
        AnalysedFrame& request = held_[waiting_];
        const ModbusMessage& asked = *request.modbus;
        if (asked.unit == message.unit && asked.function == message.function) {
            // Estimates of when bytes came may overlap the two; an answer never comes before.
            const std::int64_t time =
                std::max<std::int64_t>(0, frame.frame.firstTicks - request.frame.lastTicks);
            frame.responseTicks = time;
            request.responseTicks = time;
            if (message.bits && asked.quantity && frame.modbus->values.size() > *asked.quantity) {
                frame.modbus->values.resize(*asked.quantity);
            }
            waiting_ = kNone;
            return;
        }
    }
    frame.status |= frameStatus::kUnexpected;
}

void ModbusTransactions::Settle(std::vector<AnalysedFrame>& out) {
    if (settled_ == held_.size()) {
        return;
    }
    for (std::size_t index = settled_; index < held_.size(); ++index) {
        Pair(held_[index], index);
    }
    HandDecided(out);
}

void ModbusTransactions::Add(AnalysedFrame&& frame, std::vector<AnalysedFrame>& out) {
    held_.push_back(std::move(frame));
    Settle(out);
}

void ModbusTransactions::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    Settle(out);
    if (waiting_ != kNone && now - held_[waiting_].frame.lastTicks > timeoutTicks_) {
        GiveUp();
        HandDecided(out);
    }
}

void ModbusTransactions::Finish(std::int64_t end, std::vector<AnalysedFrame>& out) {
    Idle(end, out);
    waiting_ = kNone;
    HandDecided(out);
}

}  // namespace korvane
