#pragma once

#include <cstdint>
#include <vector>

#include "AnalysedFrame.h"

namespace korvane {

// Pairs Modbus RTU requests with their responses, frames in the order their first bytes arrived.
// Modbus RTU has no transaction number: a response belongs to the request before it of the same
// unit and function. A request with no response before the next request or the timeout is "no
// response" (a broadcast, unit 0, expects none); a response that matches no waiting request is
// "unexpected". Frames are handed on in the order they came, once the request they follow is
// answered or given up.
//
// The frames are paired where they lie: a request and its response are marked in place and
// change hands with the frames around them, a vector at a time where they can.
class ModbusTransactions {
  public:
    explicit ModbusTransactions(std::int64_t timeoutTicks) : timeoutTicks_(timeoutTicks) {}

    // Where the next frames are put, at the end, before Settle reads them: a splitter hands them
    // over here so that they need no further move.
    [[nodiscard]] std::vector<AnalysedFrame>& Incoming() { return held_; }
    // Pairs the frames put in since the last time; those whose fate is known go to `out`.
    void Settle(std::vector<AnalysedFrame>& out);
    // The next frame, settled.
    void Add(AnalysedFrame&& frame, std::vector<AnalysedFrame>& out);
    // Nothing came until `now`: a request waiting longer than the timeout is given up.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    // The capture ended at `end`: a request waits in vain only when the timeout passed before.
    void Finish(std::int64_t end, std::vector<AnalysedFrame>& out);

  private:
    static constexpr std::size_t kNone = SIZE_MAX;
    void Pair(AnalysedFrame& frame, std::size_t index);
    void GiveUp();
    // Hands over the frames before the waiting request (all when none waits); every frame kept
    // has been read.
    void HandDecided(std::vector<AnalysedFrame>& out);

    std::int64_t timeoutTicks_;
    // Frames not handed over yet: those before `waiting_` are decided, the request at `waiting_`
    // waits for its response and those after it wait with it. Emptied or swapped with the
    // caller's, never shrunk: no allocation per transaction.
    std::vector<AnalysedFrame> held_;
    std::size_t waiting_ = kNone;
    std::size_t settled_ = 0;  // frames of held_ paired; those after are new
};

}  // namespace korvane
