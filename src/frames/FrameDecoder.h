#pragma once

#include <cstdint>
#include <vector>

#include "AnalysedFrame.h"
#include "FrameOptions.h"
#include "ModbusTransactions.h"

namespace korvane {

// Reads the frames a splitter cut, in the order their first bytes arrived: each frame's status
// from its framing, and for Modbus RTU the message it carries and the pairing of requests with
// responses. Frames go out once what follows cannot change them.
class FrameDecoder {
  public:
    FrameDecoder(const FrameOptions& options, std::int64_t frequency);

    // The next frames (taken: `frames` is left empty).
    void Read(std::vector<AnalysedFrame>& frames, std::vector<AnalysedFrame>& out);
    // Nothing arrived until `now` (a live capture): a request waiting longer than the timeout
    // is given up.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    // The capture ended at `end` (its latest record's time): every frame goes out.
    void Finish(std::int64_t end, std::vector<AnalysedFrame>& out);

  private:
    FrameOptions::Protocol protocol_;
    ModbusTransactions transactions_;
};

}  // namespace korvane
