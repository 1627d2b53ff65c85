#pragma once

#include <array>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

#include "AnalysedFrame.h"
#include "CKovBloc.h"
#include "ChannelPlan.h"
#include "FrameAnalyzer.h"
#include "FrameOptions.h"
#include "TriggerEvaluator.h"

namespace korvane {

class CKorvaneDoc;

// The triggers beside the session's intake: reads the records the document received since the
// last time (and, with an analyser, cuts them into frames) and hands them and the passing of time
// to the evaluator. Runs on the thread that takes the session's records, never a capture thread;
// the records it has not read must stay in the document (see Next).
class TriggerIntake {
  public:
    // `analyzer` (null: no frames) cuts the frames; a frame may come out as late as the
    // analyser's timeout after its first byte, which `frameDelayTicks` says.
    TriggerIntake(const CKorvaneDoc& doc, TriggerEvaluator evaluator,
                  std::unique_ptr<FrameAnalyzer> analyzer = nullptr,
                  std::int64_t frameDelayTicks = 0);

    // The intake of `conditions` on `doc`: with frames cut by `frames` on `channels` when a
    // condition is on frames (a frame comes out once the line's silence ends it, a request once
    // answered or given up).
    [[nodiscard]] static TriggerIntake For(std::vector<TriggerCondition> conditions,
                                           const FrameOptions& frames,
                                           const std::array<PlannedPort, 2>& channels,
                                           const CKorvaneDoc& doc);

    // Reads what arrived until now; `ended`: the capture threads have stopped, so that every
    // record is in and the frames still held come out.
    void TakeUntilNow(bool ended, std::vector<TriggerFiring>& out);

    // The records before the one numbered `next` (in the document's store) are not read: they
    // came before the watch began.
    void StartAt(std::uint64_t next) { next_ = next; }

    // Reads what arrived; every record stamped until `now` has (the present less a moment, for
    // records still on their way).
    void Take(std::int64_t now, std::vector<TriggerFiring>& out);
    // The capture has ended: what the analyser still holds.
    void Finish(std::vector<TriggerFiring>& out);
    // The first record not read yet (a number in the document's store).
    [[nodiscard]] std::uint64_t Next() const { return next_; }
    // Every firing of a time up to this one is out.
    [[nodiscard]] std::int64_t KnownUntil() const;
    [[nodiscard]] const TriggerEvaluator& Evaluator() const { return evaluator_; }

  private:
    void HandFrames(std::vector<TriggerFiring>& out);

    const CKorvaneDoc& doc_;
    TriggerEvaluator evaluator_;
    std::unique_ptr<FrameAnalyzer> analyzer_;
    std::int64_t frameDelay_;
    std::uint64_t next_ = 0;
    std::int64_t now_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::int64_t latest_ = std::numeric_limits<std::int64_t>::min() / 2;
    std::vector<AnalysedFrame> frames_;
    CKovBloc record_{0};
};

}  // namespace korvane
