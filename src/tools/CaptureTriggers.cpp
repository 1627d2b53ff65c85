#include "CaptureTriggers.h"

#include <mutex>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "ChannelPlan.h"
#include "FrameAnalyzer.h"
#include "TickCounter.h"
#include "ToolSupport.h"
#include "WindowedRecording.h"

namespace korvane::kovtool {

namespace {

std::int64_t Ticks(double seconds, std::int64_t frequency) {
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency));
}

TriggerIntake MakeIntake(const CaptureOptions& options, const ApplicationCore& core,
                         const CKorvaneDoc& doc) {
    TriggerEvaluator evaluator(options.triggers, doc.counterFrequency);
    if (!evaluator.NeedsFrames()) {
        return TriggerIntake(doc, std::move(evaluator));
    }
    const FrameOptions& frames = options.frames.options;
    // A frame comes out once the line's silence ends it, a request once answered or given up.
    const std::int64_t delay =
        Ticks(static_cast<double>(frames.timeoutMicroseconds) / 1e6 + 0.5, doc.counterFrequency);
    return TriggerIntake(
        doc, std::move(evaluator),
        std::make_unique<FrameAnalyzer>(frames, PlannedChannels(core), doc.counterFrequency),
        delay);
}

TriggerActions::Plan ActionsPlan(const CaptureOptions& options, std::int64_t frequency) {
    TriggerActions::Plan plan;
    plan.commands = options.runs;
    plan.commandOutputToError = options.Streams();
    if (options.stopAfter) {
        plan.stopAfterTicks = Ticks(*options.stopAfter, frequency);
    }
    return plan;
}

}  // namespace

CaptureTriggers::CaptureTriggers(const CaptureOptions& options, const ApplicationCore& core,
                                 const CKorvaneDoc& doc, std::string says, std::ostream& err)
    : options_(options),
      doc_(doc),
      says_(std::move(says)),
      err_(err),
      intake_(MakeIntake(options, core, doc)),
      actions_(ActionsPlan(options, doc.counterFrequency)) {}

void CaptureTriggers::Step(bool ended) {
    // A record enters the capture a little after its stamp (the capture threads keep the
    // channels in time order): time counts as passed only until a tenth of a second ago, so that
    // no silence fires before bytes still on their way, unless the threads have stopped.
    const std::int64_t now = CurrentTickCounter().Now() - (ended ? 0 : doc_.counterFrequency / 10);
    firings_.clear();
    intake_.Take(now, firings_);
    if (ended) {
        intake_.Finish(firings_);
    }
    std::optional<WallClock> wallClock;
    {
        const std::lock_guard lock(doc_.documentLock);
        wallClock = doc_.wallClock;
    }
    std::vector<std::string> problems;
    for (const TriggerFiring& firing : firings_) {
        ++fired_;
        if (fired_ <= kToldFirings) {
            err_ << says_ << "trigger: " << firing.description;
            if (firing.record) {
                err_ << " (record " << *firing.record + 1 << ")";
            }
            err_ << "\n";
            if (fired_ == kToldFirings) {
                err_ << says_ << "trigger: further firings are counted, not told one by one\n";
            }
        }
        const TriggerCondition& condition = intake_.Evaluator().Conditions()[firing.condition];
        actions_.Fire(firing, condition.text, wallClock, doc_.counterFrequency, problems);
        if (windows_ != nullptr) {
            windows_->Trigger(firing.ticks);
        }
    }
    // A burst of firings that finds the command's runs all going says so once, not each time.
    for (std::string& problem : problems) {
        if (problem != lastProblem_) {
            err_ << says_ << problem << "\n";
            lastProblem_ = std::move(problem);
        }
    }
    actions_.Reap();
    if (windows_ != nullptr && !ended) {
        windows_->Decide(intake_.Next(), intake_.KnownUntil());
        if (windows_->TakeOverflow()) {
            err_ << says_ << "the last --pre seconds hold more than "
                 << (windows_->RingBytes() >> 20)
                 << " MiB of records: older ones leave memory before --pre has passed\n";
        }
    }
}

bool CaptureTriggers::StopDue() const {
    const auto at = actions_.StopAt();
    return at && CurrentTickCounter().Now() >= *at;
}

}  // namespace korvane::kovtool
