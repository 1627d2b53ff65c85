#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "CKovBloc.h"
#include "ChannelPlan.h"
#include "Timeline.h"

namespace korvane {

class CKorvaneDoc;
class FrameRows;
class RecordStore;

// Keeps a Timeline in step with a document's capture: boxes of its records (the capture list's
// modes) or of the frames view's frames (with what is found of them later), and ticks of the
// records' line errors and modem changes and of the capture's marks. Each step reads what came
// since the last one for a bounded time, so that a capture of millions of records (a file just
// read) is taken in over many steps, none of them holding the window's thread long, and a live
// capture is followed as its records come. The timeline is made again from the first record
// when the capture is another, the frames view reads it again (other frame settings or
// channels), the channels' plan changes or a mark goes. Everything runs on the window's thread.
class TimelineFeed {
  public:
    static constexpr std::chrono::milliseconds kDefaultBudget{10};
    static constexpr int kMinimumStep = 256;  // records or frames a step takes at least

    TimelineFeed(CKorvaneDoc& doc, FrameRows& frames);
    ~TimelineFeed();
    TimelineFeed(const TimelineFeed&) = delete;
    TimelineFeed& operator=(const TimelineFeed&) = delete;

    // Boxes of frames or of records; a change makes the timeline again.
    void SetBoxes(Timeline::Boxes boxes);
    [[nodiscard]] Timeline::Boxes BoxKind() const { return boxes_; }

    // Takes in what came since the last step, for at most the time budget (and kMinimumStep
    // items); true while more waits (the caller steps again soon).
    bool Step();
    // Makes the timeline again from the capture's first record.
    void Rebuild();

    [[nodiscard]] const Timeline& Model() const { return *timeline_; }
    // Changes whenever the timeline is made again.
    [[nodiscard]] std::uint64_t Builds() const { return builds_; }
    // The capture's first record's time, as the Time column counts from it; none before a
    // record is read.
    [[nodiscard]] std::optional<std::int64_t> Origin() const { return origin_; }
    // How many records have been taken in since the timeline was made.
    [[nodiscard]] std::uint64_t RecordsRead() const { return next_ - first_; }

    void SetTimeBudget(std::chrono::microseconds budget) { budget_ = budget; }

  private:
    [[nodiscard]] bool FollowsCapture() const;
    // Takes in the records from next_ up to `end` until `deadline`; false when the plan of the
    // channels was found to change (the timeline is to be made again).
    bool ReadRecords(std::uint64_t end, std::chrono::steady_clock::time_point deadline);
    void ReadFrames(std::chrono::steady_clock::time_point deadline);
    // Takes the marks as they are now; false when one on a record already read is new or gone.
    bool TakeMarks();
    void UseByteSource();

    CKorvaneDoc& doc_;
    FrameRows& frames_;
    Timeline::Boxes boxes_ = Timeline::Boxes::Records;
    std::unique_ptr<Timeline> timeline_;
    std::array<PlannedPort, 2> plan_{};
    std::shared_ptr<const RecordStore> store_;
    std::uint64_t generation_ = 0;
    std::uint64_t frameReads_ = 0;
    std::int64_t frequency_ = 0;
    std::uint64_t first_ = 0;
    std::uint64_t next_ = 0;  // the number of the next record to take in
    std::size_t framesAdded_ = 0;
    std::optional<std::int64_t> origin_;
    // The marked records, as the document had them when last looked at, and the next of them to
    // come among the records read.
    std::vector<std::uint64_t> marks_;
    std::optional<std::uint64_t> marksVersion_;
    std::size_t nextMark_ = 0;
    std::uint64_t builds_ = 0;
    CKovBloc record_{0};
    std::chrono::microseconds budget_ = kDefaultBudget;
};

}  // namespace korvane
