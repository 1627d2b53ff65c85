/*
 * Carries out what a fired trigger asks for, in a fixed order: mark the record, set the stop time,
 * then run the commands. The stop time is only recorded here, and the capture has to poll it
 * through StopAt. Commands are started and left running, so Reap has to be called from time to
 * time to collect those that ended.
 */
#include "TriggerActions.h"

#include <cstdio>
#include <ctime>

#include "TriggerMarks.h"

namespace korvane {

TriggerActions::TriggerActions(const Plan& plan) : stopAfter_(plan.stopAfterTicks) {
    for (const std::vector<std::string>& words : plan.commands) {
        // Held by pointer because a TriggerCommand can be neither copied nor moved.
        commands_.push_back(std::make_unique<TriggerCommand>(words, plan.commandOutputToError));
    }
}

std::string TriggerActions::LocalTime(std::int64_t unixNanoseconds) {
    std::int64_t seconds = unixNanoseconds / 1'000'000'000;
    std::int64_t rest = unixNanoseconds % 1'000'000'000;
    // Division truncates toward zero, so times before 1970 leave a negative rest. For -250,000,000
    // ns, seconds is 0 and rest is -250,000,000; the correction gives -1 and 750,000,000, which
    // prints as .750 of the second before.
    if (rest < 0) {
        rest += 1'000'000'000;
        --seconds;
    }
    const auto time = static_cast<std::time_t>(seconds);
    std::tm local{};
    if (::localtime_r(&time, &local) == nullptr) {
        return {};
    }
    char date[32];
    char zone[8];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    std::strftime(zone, sizeof zone, "%z", &local);
    char millis[8];
    std::snprintf(millis, sizeof millis, ".%03d", static_cast<int>(rest / 1'000'000));
    return std::string(date) + millis + zone;
}

void TriggerActions::Fire(const TriggerFiring& firing, const std::string& condition,
                          const std::optional<WallClock>& wallClock, std::int64_t frequency,
                          std::vector<std::string>& problems) {
    if (marks_ != nullptr && firing.record) {
        marks_->Mark(*firing.record, firing.description);
    }
    // Only the first firing sets the stop time: with a delay of 2,000 ticks, a firing at 5,000
    // gives 7,000, and another at 6,000 leaves it there.
    if (stopAfter_ && !stopAt_) {
        stopAt_ = firing.ticks + *stopAfter_;
    }
    if (commands_.empty()) {
        return;
    }
    std::string time;
    if (wallClock) {
        if (const auto nanoseconds = wallClock->UnixNanosecondsAt(firing.ticks, frequency)) {
            time = LocalTime(*nanoseconds);
        }
    }
    const TriggerCommand::Environment environment{
        {"KORVANE_TRIGGER", condition},
        {"KORVANE_RECORD", firing.record ? std::to_string(*firing.record + 1) : std::string()},
        {"KORVANE_TIME", time},
        {"KORVANE_PORT", firing.port != 0 ? std::to_string(firing.port) : std::string()},
        {"KORVANE_DESCRIPTION", firing.description},
    };
    // A command that cannot start adds its reason to the problems and does not keep the later ones
    // from running.
    for (const std::unique_ptr<TriggerCommand>& command : commands_) {
        if (const auto why = command->Run(environment)) {
            problems.push_back("cannot run " + command->Words().front() + " for the trigger (" +
                               *why + ")");
        }
    }
}

void TriggerActions::Reap() {
    for (const std::unique_ptr<TriggerCommand>& command : commands_) {
        command->Reap();
    }
}

}  // namespace korvane
