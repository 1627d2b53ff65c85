#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "CKovBloc.h"
#include "CaptureRecorder.h"
#include "TriggerMarks.h"
#include "TriggerWindows.h"

namespace korvane {

class CKorvaneDoc;

// A recording that keeps only what lies within the windows around triggers, for a capture left
// watching a line for weeks. The document holds the records of the last `pre` seconds, which a
// trigger may still reach back to: the ring. A record whose fate is known leaves it, into the
// recorder when a window holds it, else for good; the records that left make room in memory.
// The ring is bounded in memory too: beyond its bound (its records' bytes and kRecordCost for
// each) the oldest leave it early.
//
// Fed from the thread that takes the session's records (never a capture thread); the recorder
// writes on a thread of its own as ever.
class WindowedRecording final : public TriggerMarks {
  public:
    static constexpr std::uint64_t kRingBytes = std::uint64_t{64} << 20;
    // Records kept wait in the ring while the recorder's queue holds this much, so that a window
    // that opens on a full ring never floods the queue.
    static constexpr std::size_t kQueueRoom = std::size_t{16} << 20;
    // What a record costs in memory beside its bytes, about.
    static constexpr std::uint64_t kRecordCost = 40;

    // `first`: the number (in the document's store) of the first record it decides; the ring
    // holds about `ringBytes` at most.
    WindowedRecording(CKorvaneDoc& doc, std::unique_ptr<CaptureRecorder> recorder,
                      std::int64_t preTicks, std::int64_t postTicks, std::uint64_t first = 0,
                      std::uint64_t ringBytes = kRingBytes);
    WindowedRecording(const WindowedRecording&) = delete;
    WindowedRecording& operator=(const WindowedRecording&) = delete;
    ~WindowedRecording() override =
        default;  // the recorder leaves its file as an interrupted capture

    void Trigger(std::int64_t ticks) { windows_.Add(ticks); }
    // Marks the record numbered `record` (in the document's store) in the file, if it is kept.
    void Mark(std::uint64_t record, const std::string& why) override;
    // Decides the records before `end` (store numbers) whose fate is known once every trigger up
    // to `known` is (nullopt: every trigger there will ever be).
    void Decide(std::uint64_t end, std::optional<std::int64_t> known);
    // Decides every record before `end` with the triggers known, then completes the recording.
    // False (with `error`) when the recording failed; its file then stays as it is.
    bool Finish(std::uint64_t end, std::string& error);

    [[nodiscard]] CaptureRecorder& Recorder() { return *recorder_; }
    [[nodiscard]] const CaptureRecorder& Recorder() const { return *recorder_; }
    [[nodiscard]] std::uint64_t Kept() const { return kept_; }
    // What the ring holds at most (its records' bytes and kRecordCost for each).
    [[nodiscard]] std::uint64_t RingBytes() const { return ringBytes_; }
    [[nodiscard]] std::uint64_t Dropped() const { return dropped_; }
    // The first record not decided yet.
    [[nodiscard]] std::uint64_t Next() const { return next_; }
    // Once, after records left the ring early because it held its bound.
    [[nodiscard]] bool TakeOverflow();

  private:
    CKorvaneDoc& doc_;
    std::unique_ptr<CaptureRecorder> recorder_;
    TriggerWindows windows_;
    std::uint64_t next_;
    std::uint64_t ringBytes_;
    std::uint64_t held_ = 0;     // what the ring's records cost
    std::uint64_t counted_ = 0;  // the records before this one are counted in held_
    std::uint64_t kept_ = 0;
    std::uint64_t dropped_ = 0;
    bool overflowed_ = false;
    bool overflowTold_ = false;
    CKovBloc record_{0};
    std::map<std::uint64_t, std::string> marks_;  // of records not decided yet, by number
};

}  // namespace korvane
