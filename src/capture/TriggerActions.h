#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "TriggerCommand.h"
#include "TriggerFiring.h"
#include "WallClock.h"

namespace korvane {

class TriggerMarks;

// What the session does when a trigger fires: marks the record's row, runs the user's commands
// with what happened in their environment, and asks for the capture to stop a while after the
// first trigger. Keeping a window of records around it is WindowedRecording's.
//
// A command gets KORVANE_TRIGGER (the condition as the user gave it), KORVANE_RECORD (the
// record's number in the capture, from 1; empty for a silence before any record), KORVANE_TIME
// (its local date and time, 2027-01-04T03:12:45.250+0100; empty when the capture does not know
// when it started), KORVANE_PORT (the COM number; empty for every port) and
// KORVANE_DESCRIPTION ("parity error on COM2").
class TriggerActions {
  public:
    struct Plan {
        std::vector<std::vector<std::string>> commands;  // each a program and its arguments
        // The commands' standard output goes to standard error.
        bool commandOutputToError = false;
        // Stop the capture this many ticks after the first trigger.
        std::optional<std::int64_t> stopAfterTicks;
    };

    explicit TriggerActions(const Plan& plan);

    // Where the rows are marked; null: nowhere.
    void SetMarks(TriggerMarks* marks) { marks_ = marks; }

    // Does what `firing` of the condition `condition` (as the user gave it) asks; `wallClock` is
    // when the capture started, on the records' counter of `frequency`. What went wrong, as
    // sentences.
    void Fire(const TriggerFiring& firing, const std::string& condition,
              const std::optional<WallClock>& wallClock, std::int64_t frequency,
              std::vector<std::string>& problems);
    // When (in ticks of the records' counter) the capture should stop; nothing while no trigger
    // asked for it.
    [[nodiscard]] std::optional<std::int64_t> StopAt() const { return stopAt_; }
    // Reaps the runs of the commands that ended.
    void Reap();

    // "2027-01-04T03:12:45.250+0100": the local time of `unixNanoseconds`.
    [[nodiscard]] static std::string LocalTime(std::int64_t unixNanoseconds);

  private:
    TriggerMarks* marks_ = nullptr;
    std::vector<std::unique_ptr<TriggerCommand>> commands_;
    std::optional<std::int64_t> stopAfter_;
    std::optional<std::int64_t> stopAt_;
};

}  // namespace korvane
