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
class ModbusTransactions {
  public:
    explicit ModbusTransactions(std::int64_t timeoutTicks) : timeoutTicks_(timeoutTicks) {}

    void Add(AnalysedFrame&& frame, std::vector<AnalysedFrame>& out);
    // Nothing came until `now`: a request waiting longer than the timeout is given up.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    // The capture ended at `end`: a request waits in vain only when the timeout passed before.
    void Finish(std::int64_t end, std::vector<AnalysedFrame>& out);

  private:
    void GiveUp(std::vector<AnalysedFrame>& out);
    void Flush(std::vector<AnalysedFrame>& out);

    std::int64_t timeoutTicks_;
    // The request waiting for its response (first), and the frames that came after it.
    // Emptied or swapped with the caller's, never shrunk: no allocation per transaction.
    std::vector<AnalysedFrame> held_;
    bool waiting_ = false;
};

}  // namespace korvane
