/*
 * Feeds a Timeline from the document's records, marks and frames in steps of bounded time. Step
 * first checks that the timeline still belongs to the same capture, the same reading of the frames
 * and the same marks, and calls Rebuild if not; it then reads records and, for boxes of frames,
 * the frames. next_, nextMark_ and framesAdded_ hold the progress between steps, and Rebuild sets
 * them back together. The document's store and marks are looked up under documentLock, which is
 * let go before the timeline is filled.
 */
#include "TimelineFeed.h"

#include <algorithm>
#include <mutex>
#include <new>

#include "CKorvaneDoc.h"
#include "FrameRows.h"
#include "RecordStore.h"

namespace korvane {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

TimelineFeed::TimelineFeed(CKorvaneDoc& doc, FrameRows& frames) : doc_(doc), frames_(frames) {
    // Rows are numbered anew with each reading of the frames, so an amendment applies only while
    // the timeline was built from the current reading.
    frames_.SetAmendmentObserver([this](const FrameAmendment& amendment) {
        // A frame not taken in yet comes with what was found of it.
        if (boxes_ == Timeline::Boxes::Frames && frameReads_ == frames_.Reads() &&
            amendment.sequence < framesAdded_) {
            timeline_->Amend(amendment);
        }
    });
    Rebuild();
}

TimelineFeed::~TimelineFeed() {
    // The observer holds `this` and must not outlive it.
    frames_.SetAmendmentObserver(nullptr);
}

void TimelineFeed::SetBoxes(Timeline::Boxes boxes) {
    if (boxes != boxes_) {
        boxes_ = boxes;
        Rebuild();
    }
}

void TimelineFeed::Rebuild() {
    ++builds_;
    timeline_.reset();  // first, so that the new one has its memory
    generation_ = doc_.ContentsGeneration();
    {
        const std::lock_guard lock(doc_.documentLock);
        // Shared ownership keeps this store alive even if the document moves on to another.
        store_ = doc_.allRecords.Shared();
        frequency_ = doc_.counterFrequency;
        first_ = store_->First();
    }
    // With no marks kept and next_ equal to first_, the next TakeMarks compares two empty ranges,
    // so it cannot ask for another rebuild.
    next_ = first_;
    frameReads_ = frames_.Reads();
    framesAdded_ = 0;
    origin_.reset();
    marksVersion_.reset();
    marks_.clear();
    nextMark_ = 0;
    // The store is read outside the lock: its records never change once stored.
    plan_ = frames_.ChannelsOf(*store_);
    try {
        timeline_ = std::make_unique<Timeline>(plan_, frequency_, boxes_);
    } catch (const std::bad_alloc&) {
        // An empty timeline needs next to nothing: it says it ran out of memory instead.
        timeline_ = std::make_unique<Timeline>(std::array<PlannedPort, 2>{}, frequency_, boxes_);
    }
    // The source belongs to the Timeline object, so each new one has to be given its own.
    UseByteSource();
}

void TimelineFeed::UseByteSource() {
    if (boxes_ == Timeline::Boxes::Records) {
        timeline_->SetByteSource(
            [this, store = store_](int, std::uint64_t item, std::vector<std::uint8_t>& bytes) {
                const std::lock_guard lock(doc_.documentLock);
                if (item < store->First() || item >= store->End()) {
                    return false;  // released from a ring since
                }
                const std::uint8_t* data = store->Bytes(item);
                bytes.assign(data, data + store->Length(item));
                return true;
            });
        return;
    }
    timeline_->SetByteSource(
        [this, reads = frameReads_](int, std::uint64_t item, std::vector<std::uint8_t>& bytes) {
            // `reads` is the reading this timeline was built from; after another one the same row
            // may be a different frame.
            if (frames_.Reads() != reads || item >= frames_.TotalRowCount()) {
                return false;
            }
            const FrameBytes& frame = frames_.Frame(static_cast<std::size_t>(item)).frame.bytes;
            bytes.assign(frame.begin(), frame.end());
            return true;
        });
}

bool TimelineFeed::FollowsCapture() const {
    if (doc_.ContentsGeneration() != generation_ || frames_.Reads() != frameReads_) {
        return false;
    }
    const std::lock_guard lock(doc_.documentLock);
    // The stores are compared by address: another store means another capture, whatever it
    // contains.
    return &doc_.allRecords.Store() == store_.get() && doc_.counterFrequency == frequency_;
}

bool TimelineFeed::TakeMarks() {
    std::vector<std::uint64_t> marks;
    {
        const std::lock_guard lock(doc_.documentLock);
        if (marksVersion_ == doc_.marks.Version()) {
            return true;
        }
        marksVersion_ = doc_.marks.Version();
        marks.reserve(doc_.marks.size());
        for (const auto& [number, text] : doc_.marks) {
            marks.push_back(number);
        }
    }
    // The marks of the records read so far are on the timeline already: they must be the same.
    const auto readNew = std::lower_bound(marks.begin(), marks.end(), next_);
    // Only marks from first_ up to next_ are compared, as the others have no tick yet. With first_
    // 100, next_ 500 and old marks 120 and 700, new marks 120 and 600 agree on 120 and are taken
    // over with nextMark_ at 1, whereas 120 and 300 differ and give false.
    const auto readOld = marks_.begin() + static_cast<std::ptrdiff_t>(nextMark_);
    const auto firstNew = std::lower_bound(marks.begin(), marks.end(), first_);
    const auto firstOld = std::lower_bound(marks_.begin(), readOld, first_);
    if (!std::equal(firstNew, readNew, firstOld, readOld)) {
        // marksVersion_ has moved on already while marks_ is still the old list; the caller must
        // call Rebuild, which clears both.
        return false;
    }
    nextMark_ = static_cast<std::size_t>(readNew - marks.begin());
    marks_ = std::move(marks);
    return true;
}

bool TimelineFeed::Step() {
    try {
        if (!FollowsCapture() || !TakeMarks()) {
            Rebuild();
            (void)TakeMarks();
        }
        std::uint64_t end = 0;
        {
            const std::lock_guard lock(doc_.documentLock);
            // Fixed once for the step, so records that arrive meanwhile wait for the next one.
            end = store_->End();
            if (store_->First() > next_) {
                next_ = store_->First();  // released from a ring before it was read
            }
        }
        // Records and frames share this deadline. When the records use it up, ReadFrames still
        // takes its minimum, so frames are never starved.
        const auto deadline = Clock::now() + budget_;
        if (!ReadRecords(end, deadline)) {
            Rebuild();
            return true;
        }
        if (boxes_ == Timeline::Boxes::Frames) {
            ReadFrames(deadline);
        }
        // Compares with the `end` taken above, but with the row count as it is now.
        return next_ < end ||
               (boxes_ == Timeline::Boxes::Frames && framesAdded_ < frames_.TotalRowCount());
    } catch (const std::bad_alloc&) {
        return false;  // the timeline keeps what it has
    }
}

bool TimelineFeed::ReadRecords(std::uint64_t end, Clock::time_point deadline) {
    const bool laneFree = plan_[0].number == 0 || plan_[1].number == 0;
    for (int done = 0; next_ < end; ++done) {
        // The clock is read only after 256 items and then every 64, at 320, 384 and so on, so a
        // step can run past its deadline by that many items.
        if (done >= kMinimumStep && done % 64 == 0 && Clock::now() > deadline) {
            break;
        }
        store_->CopyInto(next_, record_);
        if (laneFree && record_.port != 0 && !timeline_->LaneOfPort(record_.port)) {
            return false;  // a port heard first now takes the free channel
        }
        if (!origin_) {
            // Counted back from the record at hand, which need not be the capture's first: one
            // stamped 5000 with 200 ticks elapsed gives 4800.
            std::int64_t elapsed = 0;
            (void)doc_.GetElapsedTicks(record_, elapsed);
            origin_ = record_.startTicks - elapsed;
        }
        timeline_->AddRecord(next_, record_);
        // Marks on records that were skipped are passed over without a tick. At record 50 with
        // marks 40, 50 and 60, 40 is dropped, 50 is added and 60 waits.
        for (; nextMark_ < marks_.size() && marks_[nextMark_] <= next_; ++nextMark_) {
            if (marks_[nextMark_] == next_) {
                timeline_->AddMark(next_, record_.port, record_.startTicks);
            }
        }
        ++next_;
    }
    return true;
}

void TimelineFeed::ReadFrames(Clock::time_point deadline) {
    const std::size_t count = frames_.TotalRowCount();
    for (int done = 0; framesAdded_ < count; ++done) {
        if (done >= kMinimumStep && done % 64 == 0 && Clock::now() > deadline) {
            break;
        }
        // Every frame is handed over once and in order, even one that gets no box, which keeps the
        // timeline's own row count equal to framesAdded_.
        timeline_->AddFrame(frames_.Frame(framesAdded_++));
    }
    if (!origin_ && frames_.Origin()) {
        origin_ = frames_.Origin();
    }
}

}  // namespace korvane
