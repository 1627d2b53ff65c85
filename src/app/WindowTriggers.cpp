/*
 * Turns trigger settings into conditions and a plan of actions, then applies them to a document as
 * its records arrive. The static parsers report bad input through an error string. Construction
 * fixes the starting record, and each step collects new firings, acts on them and reports them to
 * the caller. Whether the stop time has come is a separate question that the caller asks; nothing
 * here stops the capture itself.
 */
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
    // The cast drops any fraction of a tick: 2.5 seconds at 1000 ticks a second give 2500.
    return static_cast<std::int64_t>(seconds * static_cast<double>(frequency));
}

TriggerActions::Plan ActionsPlan(const TriggerSettings& settings, std::int64_t frequency) {
    TriggerActions::Plan plan;
    std::string ignored;  // checked when the settings were taken
    // A blank command comes back as an empty list, not as a failure, so both cases must be tested
    // before a command is added.
    if (auto words = WindowTriggers::Command(settings, ignored); words && !words->empty()) {
        plan.commands.push_back(std::move(*words));
    }
    if (settings.stopAfterSeconds != 0) {
        plan.stopAfterTicks = Ticks(settings.stopAfterSeconds, frequency);
    }
    return plan;
}

}  // namespace

// Splits on semicolons before parsing, so a condition cannot contain one. Blank pieces are
// skipped: "a; ;b" yields two texts, "a" and "b". The first piece that fails to parse discards the
// conditions gathered so far.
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
            // Parse has left its reason in error; the result reads "text": reason, with the
            // trimmed condition in the quotes.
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
      intake_(TriggerIntake::For(std::move(conditions), frames, PlannedChannels(core), doc)),
      actions_(ActionsPlan(settings, doc.counterFrequency)),
      marks_(doc) {
    // Done in the body because marks_ is declared after actions_ and is therefore constructed
    // later.
    actions_.SetMarks(&marks_);
    const std::lock_guard lock(doc.documentLock);
    intake_.StartAt(doc.allRecords.Store().End());
}

void WindowTriggers::Step(bool ended, std::vector<Told>& told, std::vector<std::string>& problems) {
    // The list is a member reused between steps; emptying it keeps the previous step's firings
    // from being handled again.
    firings_.clear();
    intake_.TakeUntilNow(ended, firings_);
    std::optional<WallClock> wallClock;
    {
        // The wall clock is copied under the lock, which is released before the firings are acted
        // on.
        const std::lock_guard lock(doc_.documentLock);
        wallClock = doc_.wallClock;
    }
    for (const TriggerFiring& firing : firings_) {
        const TriggerCondition& condition = intake_.Evaluator().Conditions()[firing.condition];
        actions_.Fire(firing, condition.text, wallClock, doc_.counterFrequency, problems);
        told.push_back({firing.description, firing.record});
    }
    // Runs on every step, including those without a firing.
    actions_.Reap();
}

bool WindowTriggers::StopDue() const {
    // Without a stop time the answer is false; otherwise it turns true on the very tick that was
    // set.
    const auto at = actions_.StopAt();
    return at && CurrentTickCounter().Now() >= *at;
}

}  // namespace korvane
