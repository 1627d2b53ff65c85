/*
 * Collects bytes in one flat vector, beside a list of runs that tell which record, offset and
 * times each stretch has. Take cuts bytes off the front, sums up the runs they touch and rebases
 * the rest, so that the first run left starts at index 0 again.
 */
#include "FrameBuilder.h"

#include <algorithm>

namespace korvane {

void FrameBuilder::Add(const StreamByte& byte) {
    // A run at offset 10 that holds 3 bytes goes on only with offset 13 of the same record; after
    // a gap, Ticks would compute wrong times.
    if (runs_.empty() || byte.silenceTicks != 0 || runs_.back().record != byte.record ||
        runs_.back().lineErrors != byte.lineErrors ||
        runs_.back().offset + (values_.size() - runs_.back().start) != byte.offset) {
        runs_.push_back({values_.size(), byte.record, byte.offset, byte.lineErrors,
                         byte.silenceTicks, byte.times});
    }
    values_.push_back(byte.value);
}

void FrameBuilder::Add(const ByteRun& run, std::uint32_t from) {
    if (from >= run.count) {
        return;
    }
    // Bytes of one record follow each other without a pause.
    runs_.push_back({values_.size(), run.record, from, run.lineErrors,
                     from == 0 ? run.silenceTicks : 0, run.times});
    values_.insert(values_.end(), run.values + from, run.values + run.count);
}

void FrameBuilder::FromRun(const ByteRun& run, std::uint32_t at, std::uint32_t count,
                           Frame& frame) {
    if (count == 0) {
        return;
    }
    frame.firstRecord = run.record;
    frame.lastRecord = run.record;
    frame.firstOffset = at;
    frame.firstTicks = run.times.At(at);
    frame.lastTicks = run.times.At(at + count - 1);
    frame.silenceTicks = at == 0 ? run.silenceTicks : 0;
    frame.lineErrors = run.lineErrors;
    frame.bytes.assign(run.values + at, run.values + at + count);
}

Frame FrameBuilder::Take(std::size_t count) {
    count = std::min(count, values_.size());
    Frame frame;
    if (count == 0) {
        return frame;
    }
    frame.firstRecord = runs_.front().record;
    frame.firstOffset = runs_.front().offset;
    frame.firstTicks = runs_.front().Ticks(0);
    frame.silenceTicks = runs_.front().silenceTicks;
    frame.bytes.assign(values_.begin(), values_.begin() + static_cast<std::ptrdiff_t>(count));
    std::size_t run = 0;
    // A run that begins before `count` belongs to the frame, even in part. The first run's silence
    // lies before the frame, so it is no pause inside it.
    for (; run < runs_.size() && runs_[run].start < count; ++run) {
        frame.lineErrors |= runs_[run].lineErrors;
        frame.lastRecord = runs_[run].record;
        if (run > 0) {
            frame.pauseTicks = std::max(frame.pauseTicks, runs_[run].silenceTicks);
        }
    }
    // The first run starts at 0 and `count` is at least 1, so the loop ran and `run - 1` holds the
    // last byte taken.
    frame.lastTicks = runs_[run - 1].Ticks(count - 1 - runs_[run - 1].start);
    if (count == values_.size()) {
        values_.clear();
        runs_.clear();
        return frame;
    }
    const auto taken = static_cast<std::ptrdiff_t>(count);
    values_.erase(values_.begin(), values_.begin() + taken);
    // The first byte kept begins a run, or the run the frame ended in goes on with it.
    std::size_t firstKept = run;
    // With runs starting at 0 and 5 and a count of 7, the second run is split: its offset grows by
    // 2, and its start becomes 7, then 0 once `count` is subtracted below.
    if (run == runs_.size() || runs_[run].start != count) {
        firstKept = run - 1;
        Run& rest = runs_[firstKept];
        rest.offset += static_cast<std::uint32_t>(count - rest.start);
        rest.start = count;
        rest.silenceTicks = 0;  // bytes of one record follow each other without a pause
    }
    runs_.erase(runs_.begin(), runs_.begin() + static_cast<std::ptrdiff_t>(firstKept));
    for (Run& left : runs_) {
        left.start -= count;
    }
    return frame;
}

}  // namespace korvane
