#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "AnalysedFrame.h"
#include "FrameDecoder.h"
#include "FrameOptions.h"
#include "FrameSplitter.h"
#include "RecordView.h"

namespace korvane {

// A capture's records in, analysed frames out, in the order their first bytes arrived: the
// frames of the chosen protocol with their status, and for Modbus RTU the message each carries
// and the pairing of requests and responses (the splitter's frames through the decoder).
class FrameAnalyzer {
  public:
    FrameAnalyzer(const FrameOptions& options, const std::array<FrameSplitter::Port, 2>& ports,
                  std::int64_t frequency);

    // The next record of the capture. Frames go to `out` a group at a time, after every
    // kGroup records, so that each step of the analysis takes many frames at once: the same
    // frames in the same order as record after record would give them (where stamps go back
    // further than a record's time, frames that begin at about one time are better ordered).
    void Add(std::uint64_t number, const RecordView& record, std::vector<AnalysedFrame>& out);
    void Add(std::uint64_t number, const CKovBloc& record, std::vector<AnalysedFrame>& out) {
        Add(number, RecordView::Of(record), out);
    }
    // The frames that the records so far make sure of go out now (a live capture after each
    // arrival).
    void Flush(std::vector<AnalysedFrame>& out);
    // Nothing arrived until `now` (a live capture): frames and requests this ends go out.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    void Finish(std::vector<AnalysedFrame>& out);

  private:
    static constexpr int kGroup = 64;

    FrameSplitter splitter_;
    FrameDecoder decoder_;
    std::int64_t latest_ = 0;
    int sinceFlush_ = 0;  // records added since frames last went out
};

}  // namespace korvane
