#include "WindowedRecording.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "CKorvaneDoc.h"

namespace korvane {

WindowedRecording::WindowedRecording(CKorvaneDoc& doc, std::unique_ptr<CaptureRecorder> recorder,
                                     std::int64_t preTicks, std::int64_t postTicks,
                                     std::uint64_t first, std::uint64_t ringBytes)
    : doc_(doc),
      recorder_(std::move(recorder)),
      windows_(preTicks, postTicks),
      next_(first),
      ringBytes_(ringBytes),
      counted_(first) {}

void WindowedRecording::Decide(std::uint64_t end, std::optional<std::int64_t> known) {
    const RecordStore& store = doc_.allRecords.Store();
    std::uint64_t first = 0;
    {
        const std::lock_guard lock(doc_.documentLock);
        first = store.First();
    }
    next_ = std::max(next_, first);  // none released before it was decided, but never read one
    for (counted_ = std::max(counted_, next_); counted_ < end; ++counted_) {
        held_ += kRecordCost + store.Length(counted_);
    }
    while (next_ < end) {
        store.CopyInto(next_, record_);
        TriggerWindows::Fate fate = windows_.FateOf(record_.startTicks, known);
        if (fate == TriggerWindows::Fate::Open) {
            if (held_ <= ringBytes_) {
                break;
            }
            // A ring holding its bound has no room for this record to wait in.
            fate = TriggerWindows::Fate::Drop;
            overflowed_ = true;
        }
        if (fate == TriggerWindows::Fate::Keep && recorder_->QueuedBytes() >= kQueueRoom &&
            !recorder_->Problem()) {
            break;  // the ring holds it until the recorder's queue has room again
        }
        const auto mark = marks_.find(next_);
        if (fate == TriggerWindows::Fate::Keep) {
            if (mark != marks_.end()) {
                // The recorder numbers the records it was given from 0.
                recorder_->Mark(kept_, mark->second);
            }
            recorder_->Append(record_);
            ++kept_;
        } else {
            ++dropped_;
        }
        if (mark != marks_.end()) {
            marks_.erase(mark);
        }
        held_ -= kRecordCost + record_.length;
        ++next_;
    }
    // What the recorder's queue holds, and what went for good, needs no place in memory.
    std::uint64_t held = 0;
    {
        const std::lock_guard lock(doc_.documentLock);
        held = store.First();
    }
    if (next_ > held) {
        (void)doc_.ReleaseOldest(next_ - held);
    }
}

void WindowedRecording::Mark(std::uint64_t record, const std::string& why) {
    if (record >= next_) {  // a record decided already is in the file or gone
        marks_[record] = why;
    }
}

bool WindowedRecording::TakeOverflow() {
    if (!overflowed_ || overflowTold_) {
        return false;
    }
    overflowTold_ = true;
    return true;
}

bool WindowedRecording::Finish(std::uint64_t end, std::string& error) {
    // Every record is decided; those kept go as fast as the recorder's queue takes them.
    for (Decide(end, std::nullopt); next_ < end; Decide(end, std::nullopt)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return recorder_->Finish(error);
}

}  // namespace korvane
