#include "WindowTriggers.h"

#include <memory>
#include <mutex>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "FrameAnalyzer.h"
#include "PlannedChannels.h"
#include "TickCounter.h"
#include "TriggerCommand.h"

namespace korvane {

namespace {

std::int64_t Ticks(double seconds, std::int64_t frequency) {
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency));
}

TriggerIntake MakeIntake(std::vector<TriggerCondition> conditions, const FrameOptions& frames,
                         const ApplicationCore& core, const CKorvaneDoc& doc) {
    TriggerEvaluator evaluator(std::move(conditions), doc.counterFrequency);
    if (!evaluator.NeedsFrames()) {
        return TriggerIntake(doc, std::move(evaluator));
    }
    // A frame comes out once the line's silence ends it, a request once answered or given up.
    const std::int64_t delay =
        Ticks(static_cast<double>(frames.timeoutMicroseconds) / 1e6 + 0.5, doc.counterFrequency);
    return TriggerIntake(
        doc, std::move(evaluator),
        std::make_unique<FrameAnalyzer>(frames, PlannedChannels(core), doc.counterFrequency),
        delay);
}

TriggerActions::Plan ActionsPlan(const TriggerSettings& settings, std::int64_t frequency) {
    TriggerActions::Plan plan;
    std::string ignored;  // checked when the settings were taken
    if (auto words = WindowTriggers::Command(settings, ignored); words && !words->empty()) {
        plan.commands.push_back(std::move(*words));
    }
    if (settings.stopAfterSeconds != 0) {
        plan.stopAfterTicks = Ticks(settings.stopAfterSeconds, frequency);
    }
    return plan;
}

}  // namespace

std::optional<std::vector<TriggerCondition>> WindowTriggers::Conditions(
    const TriggerSettings& settings, std::string& error) {
    std::vector<TriggerCondition> conditions;
    std::string_view rest = settings.conditions;
    while (!rest.empty()) {
        const std::size_t end = rest.find(';');
        std::string_view text = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
            text.remove_prefix(1);
        }
        while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
            text.remove_suffix(1);
        }
        if (text.empty()) {
            continue;
        }
        auto condition = TriggerCondition::Parse(text, error);
        if (!condition) {
            // Put together step by step: GCC 12 at -O3 takes a one-line sum here for an
            // overlapping copy.
            std::string named = "\"";
            named.append(text);
            named.append("\": ");
            named.append(error);
            error = std::move(named);
            return std::nullopt;
        }
        conditions.push_back(std::move(*condition));
    }
    return conditions;
}

std::optional<std::vector<std::string>> WindowTriggers::Command(const TriggerSettings& settings,
                                                                std::string& error) {
    if (settings.command.find_first_not_of(" \t") == std::string::npos) {
        return std::vector<std::string>{};
    }
    return TriggerCommand::Split(settings.command, error);
}

WindowTriggers::WindowTriggers(std::vector<TriggerCondition> conditions,
                               const TriggerSettings& settings, const FrameOptions& frames,
                               const ApplicationCore& core, CKorvaneDoc& doc)
    : doc_(doc),
      intake_(MakeIntake(std::move(conditions), frames, core, doc)),
      actions_(ActionsPlan(settings, doc.counterFrequency)),
      marks_(doc) {
    actions_.SetMarks(&marks_);
    const std::lock_guard lock(doc.documentLock);
    intake_.StartAt(doc.allRecords.Store().End());
}

void WindowTriggers::Step(bool ended, std::vector<Told>& told, std::vector<std::string>& problems) {
    // Records enter the capture a little after their stamps (the capture threads keep the
    // channels in time order): time counts as passed only until a tenth of a second ago, so that
    // no silence fires before bytes still on their way, unless the capture has stopped.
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
    for (const TriggerFiring& firing : firings_) {
        const TriggerCondition& condition = intake_.Evaluator().Conditions()[firing.condition];
        actions_.Fire(firing, condition.text, wallClock, doc_.counterFrequency, problems);
        told.push_back({firing.description, firing.record});
    }
    actions_.Reap();
}

bool WindowTriggers::StopDue() const {
    const auto at = actions_.StopAt();
    return at && CurrentTickCounter().Now() >= *at;
}

}  // namespace korvane
