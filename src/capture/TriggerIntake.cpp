#include "TriggerIntake.h"

#include <algorithm>
#include <mutex>

#include "CKorvaneDoc.h"
#include "TickCounter.h"

namespace korvane {

TriggerIntake::TriggerIntake(const CKorvaneDoc& doc, TriggerEvaluator evaluator,
                             std::unique_ptr<FrameAnalyzer> analyzer, std::int64_t frameDelayTicks)
    : doc_(doc),
      evaluator_(std::move(evaluator)),
      analyzer_(std::move(analyzer)),
      frameDelay_(analyzer_ ? frameDelayTicks : 0) {}

TriggerIntake TriggerIntake::For(std::vector<TriggerCondition> conditions,
                                 const FrameOptions& frames,
                                 const std::array<PlannedPort, 2>& channels,
                                 const CKorvaneDoc& doc) {
    TriggerEvaluator evaluator(std::move(conditions), doc.counterFrequency);
    if (!evaluator.NeedsFrames()) {
        return TriggerIntake(doc, std::move(evaluator));
    }
    const auto delay =
        static_cast<std::int64_t>((static_cast<double>(frames.timeoutMicroseconds) / 1e6 + 0.5) *
                                  static_cast<double>(doc.counterFrequency));
    return TriggerIntake(doc, std::move(evaluator),
                         std::make_unique<FrameAnalyzer>(frames, channels, doc.counterFrequency),
                         delay);
}

void TriggerIntake::TakeUntilNow(bool ended, std::vector<TriggerFiring>& out) {
    // A record enters the capture a little after its stamp (the capture threads keep the
    // channels in time order): time counts as passed only until a tenth of a second ago, so that
    // no silence fires before bytes still on their way, unless the threads have stopped.
    Take(CurrentTickCounter().Now() - (ended ? 0 : doc_.counterFrequency / 10), out);
    if (ended) {
        Finish(out);
    }
}

void TriggerIntake::Take(std::int64_t now, std::vector<TriggerFiring>& out) {
    const RecordStore& store = doc_.allRecords.Store();
    std::uint64_t first = 0;
    std::uint64_t end = 0;
    {
        const std::lock_guard lock(doc_.documentLock);
        first = store.First();
        end = store.End();
    }
    next_ = std::max(next_, first);  // records are kept until read; none is read twice
    for (; next_ < end; ++next_) {
        store.CopyInto(next_, record_);
        evaluator_.Add(next_, record_, out);
        if (analyzer_) {
            analyzer_->Add(next_, record_, frames_);
        }
        latest_ = std::max(latest_, record_.startTicks);
    }
    if (analyzer_) {
        analyzer_->Flush(frames_);
        if (now > latest_) {
            analyzer_->Idle(now, frames_);
        }
        HandFrames(out);
    }
    now_ = std::max(now_, now);
    evaluator_.Pass(now_, out);
}

void TriggerIntake::Finish(std::vector<TriggerFiring>& out) {
    if (analyzer_) {
        analyzer_->Finish(frames_);
        HandFrames(out);
    }
    frameDelay_ = 0;
}

void TriggerIntake::HandFrames(std::vector<TriggerFiring>& out) {
    for (const AnalysedFrame& frame : frames_) {
        evaluator_.AddFrame(frame, out);
    }
    frames_.clear();
}

std::int64_t TriggerIntake::KnownUntil() const {
    return now_ - frameDelay_;
}

}  // namespace korvane
