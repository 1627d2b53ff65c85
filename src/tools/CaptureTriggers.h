#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "CaptureOptions.h"
#include "TriggerActions.h"
#include "TriggerIntake.h"

namespace korvane {
class ApplicationCore;
class CKorvaneDoc;
class TriggerMarks;
class WindowedRecording;
}  // namespace korvane

namespace korvane::kovtool {

// The triggers of `kovtool capture`: each step reads what the capture received, tells each
// firing on standard error and does what it asks (the commands, the stop, the windows of a
// windowed recording).
class CaptureTriggers {
  public:
    // The first kToldFirings firings are told one by one, then only their number at the end.
    static constexpr std::uint64_t kToldFirings = 100;

    CaptureTriggers(const CaptureOptions& options, const ApplicationCore& core,
                    const CKorvaneDoc& doc, std::string says, std::ostream& err);

    // Where a firing marks its record's row (null: nowhere).
    void SetMarks(TriggerMarks* marks) { actions_.SetMarks(marks); }
    // Where the windows around triggers are kept (null: every record is).
    void SetWindows(WindowedRecording* windows) { windows_ = windows; }

    // Reads what arrived; `ended`: the capture threads have stopped, so that every record is in
    // and the frames still held come out.
    void Step(bool ended);
    // The capture should stop now (--stop-after).
    [[nodiscard]] bool StopDue() const;
    // Records from this one on (store numbers) have not been read yet.
    [[nodiscard]] std::uint64_t KeepFrom() const { return intake_.Next(); }
    [[nodiscard]] std::uint64_t Fired() const { return fired_; }

  private:
    const CaptureOptions& options_;
    const CKorvaneDoc& doc_;
    std::string says_;
    std::ostream& err_;
    TriggerIntake intake_;
    TriggerActions actions_;
    WindowedRecording* windows_ = nullptr;
    std::uint64_t fired_ = 0;
    std::vector<TriggerFiring> firings_;
    std::string lastProblem_;  // the last told of the commands' problems
};

}  // namespace korvane::kovtool
