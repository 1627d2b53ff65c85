#pragma once

#include <cstdint>
#include <vector>

#include "AnalysedFrame.h"
#include "FrameOptions.h"
#include "ModbusTransactions.h"

namespace korvane {

// Reads the frames a splitter cut, in the order their first bytes arrived: each frame's status
// from its framing, and for Modbus RTU and ASCII the message it carries and the pairing of requests
// with responses (for IEC 60870-5-101 and -103 their pairing by link address). Frames go out once
// what follows cannot change them.
class FrameDecoder {
  public:
    FrameDecoder(const FrameOptions& options, std::int64_t frequency,
                 ModbusTransactions::Handing handing);

    // Where the next frames are put, at the end, before Settle reads them (a splitter hands them
    // over here, so that they need no further move).
    [[nodiscard]] std::vector<AnalysedFrame>& Incoming();
    // Reads the frames put in since the last time; those that nothing after them can change go
    // to `out`.
    void Settle(std::vector<AnalysedFrame>& out);
    // Nothing arrived until `now` (a live capture): a request waiting longer than the timeout
    // is given up.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    // The capture ended at `end` (its latest record's time): every frame goes out.
    void Finish(std::int64_t end, std::vector<AnalysedFrame>& out);
    // What was found of frames already out (frames handed on as they come).
    [[nodiscard]] std::vector<FrameAmendment>& Amendments() { return transactions_.Amendments(); }

  private:
    // Whether the protocol's requests are paired with their responses.
    [[nodiscard]] bool Pairs() const;

    FrameOptions::Protocol protocol_;
    ModbusTransactions transactions_;      // holds the incoming frames of a protocol that pairs
    std::vector<AnalysedFrame> incoming_;  // for the other protocols
    std::size_t read_ = 0;                 // incoming frames read; those after are new
};

}  // namespace korvane
