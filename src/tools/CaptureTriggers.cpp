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
      intake_(
          TriggerIntake::For(options.triggers, options.frames.options, PlannedChannels(core), doc)),
      actions_(ActionsPlan(options, doc.counterFrequency)) {}

void CaptureTriggers::Step(bool ended) {
    firings_.clear();
    intake_.TakeUntilNow(ended, firings_);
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
