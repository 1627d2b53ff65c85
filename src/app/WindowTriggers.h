#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Configuration.h"
#include "DocumentMarks.h"
#include "FrameOptions.h"
#include "TriggerActions.h"
#include "TriggerCondition.h"
#include "TriggerIntake.h"

namespace korvane {

class ApplicationCore;
class CKorvaneDoc;

// The window's triggers on a live capture: each step (the refresh timer's) reads what the
// capture received since, marks the row of each firing's record with what happened, runs the
// user's command and says when the capture should stop. Plain logic on the window's thread.
class WindowTriggers {
  public:
    // A firing as the window tells it.
    struct Told {
        std::string description;
        std::optional<std::uint64_t> record;  // its number in the document's store
    };

    // The conditions of `settings`; none (and `error` says why, naming the word) when one is
    // wrong.
    [[nodiscard]] static std::optional<std::vector<TriggerCondition>> Conditions(
        const TriggerSettings& settings, std::string& error);
    // The command of `settings` split into words; none (and `error` says why) when it cannot be.
    [[nodiscard]] static std::optional<std::vector<std::string>> Command(
        const TriggerSettings& settings, std::string& error);

    // Watches the records `doc` receives from now on (its records so far are not looked at);
    // conditions on frames read the frames `frames` cuts (the frames view's settings).
    WindowTriggers(std::vector<TriggerCondition> conditions, const TriggerSettings& settings,
                   const FrameOptions& frames, const ApplicationCore& core, CKorvaneDoc& doc);

    // Reads what arrived; `ended`: the capture has stopped, every record is in. The firings and
    // the commands' problems go to `told` and `problems`.
    void Step(bool ended, std::vector<Told>& told, std::vector<std::string>& problems);
    // The capture should stop now.
    [[nodiscard]] bool StopDue() const;

  private:
    CKorvaneDoc& doc_;
    TriggerIntake intake_;
    TriggerActions actions_;
    DocumentMarks marks_;  // each firing marks its record
    std::vector<TriggerFiring> firings_;
};

}  // namespace korvane
