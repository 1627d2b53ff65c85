#pragma once

#include <array>
#include <cstdint>
#include <functional>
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
//
// A frame goes out once what follows cannot change it (Hold: a request waits for its response),
// or as soon as the line ends it (AsTheyCome: what is found of a request later comes as an
// amendment; a live view and a live stream).
class FrameAnalyzer {
  public:
    using Handing = ModbusTransactions::Handing;
    FrameAnalyzer(const FrameOptions& options, const std::array<FrameSplitter::Port, 2>& ports,
                  std::int64_t frequency, Handing handing = Handing::Hold);

    // The next record of the capture. Frames go to `out` a group at a time, after every
    // kGroup records, so that each step of the analysis takes many frames at once: the same
    // frames in the same order as record after record would give them (where stamps go back
    // further than a record's time, frames that begin at about one time are better ordered).
    void Add(std::uint64_t number, const RecordView& record, std::vector<AnalysedFrame>& out);
    // As Add, for records of any length in bounded memory: the bytes of a record longer than
    // kSlice go to the framers a slice at a time, and after each slice the frames made sure of go
    // to `out` and `hand` takes them from there.
    void Add(std::uint64_t number, const RecordView& record, std::vector<AnalysedFrame>& out,
             const std::function<void()>& hand);
    void Add(std::uint64_t number, const CKovBloc& record, std::vector<AnalysedFrame>& out) {
        Add(number, RecordView::Of(record), out);
    }
    // The frames that the records so far make sure of go out now (a live capture after each
    // arrival).
    void Flush(std::vector<AnalysedFrame>& out);
    // Every record stamped until `now` has been added and the line was silent since (a live
    // capture, `now` a little before the present so that no record is still on its way): the
    // frames and requests this ends go out.
    void Idle(std::int64_t now, std::vector<AnalysedFrame>& out);
    void Finish(std::vector<AnalysedFrame>& out);
    // Whether the bytes of `port` are cut into frames (see FrameSplitter).
    [[nodiscard]] bool Takes(std::int32_t port) const { return splitter_.Takes(port); }
    // The bytes of ports on neither channel, by port.
    [[nodiscard]] const std::map<std::int32_t, std::uint64_t>& Unplanned() const {
        return splitter_.Unplanned();
    }
    // What was found of frames already out (AsTheyCome); the caller empties it.
    [[nodiscard]] std::vector<FrameAmendment>& Amendments() { return decoder_.Amendments(); }

    static constexpr std::uint32_t kSlice = 65536;

  private:
    static constexpr int kGroup = 64;

    FrameSplitter splitter_;
    FrameDecoder decoder_;
    std::int64_t latest_ = 0;
    int sinceFlush_ = 0;  // records added since frames last went out
};

}  // namespace korvane
