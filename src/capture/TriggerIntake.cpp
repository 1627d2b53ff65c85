#include "TriggerIntake.h"

#include <algorithm>
#include <mutex>

#include "CKorvaneDoc.h"

namespace korvane {

TriggerIntake::TriggerIntake(const CKorvaneDoc& doc, TriggerEvaluator evaluator,
                             std::unique_ptr<FrameAnalyzer> analyzer, std::int64_t frameDelayTicks)
    : doc_(doc),
      evaluator_(std::move(evaluator)),
      analyzer_(std::move(analyzer)),
      frameDelay_(analyzer_ ? frameDelayTicks : 0) {}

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
