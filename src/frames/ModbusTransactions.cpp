#include "ModbusTransactions.h"

#include <algorithm>
#include <utility>

namespace korvane {

void ModbusTransactions::GiveUp() {
    if (!waiting_) {
        return;
    }
    if (handing_ == Handing::Hold) {
        held_[waiting_->index].status |= frameStatus::kNoResponse;
    } else {
        amendments_.push_back({waiting_->sequence, frameStatus::kNoResponse, std::nullopt});
    }
    waiting_.reset();
}

void ModbusTransactions::HandDecided(std::vector<AnalysedFrame>& out) {
    if (!waiting_ || handing_ == Handing::AsTheyCome) {
        handedOut_ += held_.size();
        HandOver(held_, out);
    } else if (waiting_->index != 0) {
        const auto decided = static_cast<std::ptrdiff_t>(waiting_->index);
        for (auto frame = held_.begin(); frame != held_.begin() + decided; ++frame) {
            out.push_back(std::move(*frame));
        }
        held_.erase(held_.begin(), held_.begin() + decided);
        handedOut_ += waiting_->index;
        waiting_->index = 0;
    }
    settled_ = held_.size();
}

void ModbusTransactions::Pair(AnalysedFrame& frame, std::size_t index) {
    if (waiting_ && frame.frame.firstTicks - waiting_->lastTicks > timeoutTicks_) {
        GiveUp();
    }
    if (!frame.modbus || (frame.status & frameStatus::kIncomplete) != 0) {
        return;
    }
    const ModbusMessage& message = *frame.modbus;
    if (message.role == FrameRole::Request) {
        GiveUp();                 // a new request: the one before gets no answer any more
        if (message.unit != 0) {  // a broadcast is never answered
            waiting_ = Waiting{index,
                               handedOut_ + index,
                               message.unit,
                               message.function,
                               message.quantity,
                               frame.frame.lastTicks};
        }
        return;
    }
    // A response.
    if (waiting_ && waiting_->unit == message.unit && waiting_->function == message.function) {
        // Estimates of when bytes came may overlap the two; an answer never comes before.
        const std::int64_t time =
            std::max<std::int64_t>(0, frame.frame.firstTicks - waiting_->lastTicks);
        frame.responseTicks = time;
        if (handing_ == Handing::Hold) {
            held_[waiting_->index].responseTicks = time;
        } else {
            amendments_.push_back({waiting_->sequence, 0, time});
        }
        if (message.bits && waiting_->quantity &&
            frame.modbus->values.size() > *waiting_->quantity) {
            frame.modbus->values.resize(*waiting_->quantity);
        }
        waiting_.reset();
        return;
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
    if (waiting_ && now - waiting_->lastTicks > timeoutTicks_) {
        GiveUp();
        HandDecided(out);
    }
}

void ModbusTransactions::Finish(std::int64_t end, std::vector<AnalysedFrame>& out) {
    Idle(end, out);
    waiting_.reset();
    HandDecided(out);
}

}  // namespace korvane
