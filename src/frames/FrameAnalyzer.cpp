/*
 * Passes records to the splitter, moves the frames it releases into the decoder's incoming list
 * and lets the decoder settle them into the caller's vector. Flush, Idle and Finish are the ways
 * out, and each restarts the count of records that triggers the next group. Finish comes last, as
 * it ends both stages.
 */
#include "FrameAnalyzer.h"

#include <algorithm>

namespace korvane {

FrameAnalyzer::FrameAnalyzer(const FrameOptions& options,
                             const std::array<FrameSplitter::Port, 2>& ports,
                             std::int64_t frequency, Handing handing)
    : splitter_(options, ports, frequency), decoder_(options, frequency, handing) {}

void FrameAnalyzer::Add(std::uint64_t number, const RecordView& record,
                        std::vector<AnalysedFrame>& out) {
    latest_ = std::max(latest_, record.startTicks);
    splitter_.Add(number, record);
    if (++sinceFlush_ == kGroup) {
        Flush(out);
    }
}

void FrameAnalyzer::Add(std::uint64_t number, const RecordView& record,
                        std::vector<AnalysedFrame>& out, const std::function<void()>& hand) {
    // A record without data counts as empty and takes the ordinary path, whatever its length field
    // says.
    const std::uint32_t length = record.data ? record.length : 0;
    if (length <= kSlice) {
        Add(number, record, out);
        return;
    }
    latest_ = std::max(latest_, record.startTicks);
    for (std::uint32_t from = 0; from < length;) {
        // 150000 bytes go in as 0 to 65536, 65536 to 131072 and 131072 to 150000. Comparing the
        // remainder keeps `from + kSlice` from wrapping near the 32-bit limit.
        const std::uint32_t to = length - from > kSlice ? from + kSlice : length;
        splitter_.Add(number, record, from, to);
        from = to;
        Flush(out);
        hand();
    }
}

void FrameAnalyzer::Flush(std::vector<AnalysedFrame>& out) {
    sinceFlush_ = 0;
    splitter_.Release(decoder_.Incoming());
    decoder_.Settle(out);
}

void FrameAnalyzer::Idle(std::int64_t now, std::vector<AnalysedFrame>& out) {
    sinceFlush_ = 0;
    splitter_.Release(decoder_.Incoming());
    splitter_.Idle(now, decoder_.Incoming());
    // A request is given up only once no frame that could answer it can still come.
    decoder_.Idle(std::min(now, splitter_.PendingSince()), out);
}

void FrameAnalyzer::Finish(std::vector<AnalysedFrame>& out) {
    sinceFlush_ = 0;
    splitter_.Finish(decoder_.Incoming());
    decoder_.Finish(latest_, out);
}

}  // namespace korvane
