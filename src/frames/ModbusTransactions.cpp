#include "ModbusTransactions.h"

#include <algorithm>
#include <utility>

#include "Ft12Message.h"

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

bool ModbusTransactions::TurnOf(const AnalysedFrame& frame, Turn& turn) const {
    if ((frame.status & frameStatus::kIncomplete) != 0) {
        return false;
    }
    if (pairing_ == Pairing::Modbus) {
        if (!frame.modbus) {
            return false;
        }
        const ModbusMessage& message = *frame.modbus;
        turn.role = message.role;
        turn.unit = message.unit;
        turn.function = message.function;
        turn.expectsAnswer = message.unit != 0;  // a broadcast is never answered
        turn.quantity = message.quantity;
        return true;
    }
    // The standard does not matter to the control field and the link address.
    const Ft12Message message = Ft12Message::Read(frame.frame.bytes, Ft12Message::Standard::Iec101,
                                                  frame.frame.addressSize);
    if (message.kind == Ft12Message::Kind::None) {
        return false;
    }
    if (message.kind == Ft12Message::Kind::Single) {
        turn.role = FrameRole::Response;
        turn.anyUnit = true;
        return true;
    }
    const std::uint16_t broadcast = message.addressSize == 2 ? 0xFFFF : 0xFF;
    turn.role = message.Primary() ? FrameRole::Request : FrameRole::Response;
    turn.unit = message.address;
    turn.expectsAnswer = message.Function() != 4 && message.address != broadcast;
    return true;
}

void ModbusTransactions::Pair(AnalysedFrame& frame, std::size_t index) {
    if (waiting_ && frame.frame.firstTicks - waiting_->lastTicks > timeoutTicks_) {
        GiveUp();
    }
    Turn turn;
    if (!TurnOf(frame, turn)) {
        return;
    }
    if (turn.role == FrameRole::Request) {
        GiveUp();  // a new request: the one before gets no answer any more
        if (turn.expectsAnswer) {
            waiting_ = Waiting{index,         handedOut_ + index, turn.unit,
                               turn.function, turn.quantity,      frame.frame.lastTicks};
        }
        return;
    }
    // A response.
    if (waiting_ && (turn.anyUnit || waiting_->unit == turn.unit) &&
        waiting_->function == turn.function) {
        // Estimates of when bytes came may overlap the two; an answer never comes before.
        const std::int64_t time =
            std::max<std::int64_t>(0, frame.frame.firstTicks - waiting_->lastTicks);
        frame.responseTicks = time;
        if (handing_ == Handing::Hold) {
            held_[waiting_->index].responseTicks = time;
        } else {
            amendments_.push_back({waiting_->sequence, 0, time});
        }
        if (frame.modbus && frame.modbus->bits && waiting_->quantity &&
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
