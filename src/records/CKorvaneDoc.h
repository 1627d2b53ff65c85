#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

#include "CKovBloc.h"
#include "CaptureMarks.h"
#include "CaptureRecords.h"
#include "RecordRange.h"
#include "RecordSnapshot.h"
#include "TimeOrderedIntake.h"
#include "WallClock.h"

namespace korvane {

class RecordJournal;

// The capture: every record made since the capture was last cleared or loaded, oldest first, and
// the queue of records that the display has not taken yet. Capture threads hand records in with
// AddCapturedRecord; everybody else reads or changes the two lists only while holding
// documentLock.
class CKorvaneDoc {
  public:
    // Every record of the capture, in compact form. Indexable, so that any of millions of rows
    // is reached at once; a record is never changed or moved once appended.
    CaptureRecords allRecords;
    // The numbers (in allRecords' store) of the records appended since the display last took
    // them.
    RecordRange transientRecords;
    mutable std::mutex documentLock;
    // Ticks per second of the counter that stamped the records.
    std::int64_t counterFrequency;
    // When the capture started by the calendar: set as the first record arrives, kept in the
    // capture file; none for a capture from a file that did not keep it.
    std::optional<WallClock> wallClock;
    // The records singled out by a user or a trigger, by their numbers in allRecords' store; kept
    // in the capture file. Changed through Mark and Unmark from the window's thread (or the
    // session), never from a capture thread; guarded by documentLock.
    CaptureMarks marks;

    // applicationLock is the application's lock, which clearing takes before documentLock.
    explicit CKorvaneDoc(std::mutex& applicationLock);
    CKorvaneDoc(const CKorvaneDoc&) = delete;
    CKorvaneDoc& operator=(const CKorvaneDoc&) = delete;
    ~CKorvaneDoc() = default;

    // Takes a filled record: a copy goes into the capture and its number into the transient
    // queue, at once. Throws std::bad_alloc when there is no memory for it; then neither the
    // capture nor the journal has it.
    void AddCapturedRecord(std::unique_ptr<CKovBloc> record);

    // The capture threads' way in, which keeps the capture in time order across channels. The
    // thread of `lane` (its channel) calls MarkLaneBusy before it stamps a record, hands the
    // record over with AddCapturedRecord(lane, ...), and calls MarkLaneIdle before it waits for
    // its port again or ends. A record enters the capture once no other lane can still hand over
    // an earlier one. Throws std::bad_alloc as above.
    void MarkLaneBusy(int lane);
    void AddCapturedRecord(int lane, std::unique_ptr<CKovBloc> record);
    void MarkLaneIdle(int lane);
    // Every record the lanes handed over enters the capture, whatever the lanes are doing (once
    // the capture threads have ended). Never throws: once a record cannot be stored (no memory),
    // it and the records after it are dropped and their memory given back, so that the capture
    // ends where memory ran out.
    void FlushLanes() noexcept;

    // The record's startTicks less that of the oldest record. With no record in the capture the
    // result is false and ticks is 0.
    [[nodiscard]] bool GetElapsedTicks(const CKovBloc& record, std::int64_t& ticks) const;

    // Empties the capture: deletes every record and empties the transient queue. Takes the
    // application lock, then documentLock.
    void DeleteContents();

    // Starts a new, empty capture that takes this machine's counter frequency.
    [[nodiscard]] bool OnNewDocument();

    // Gives the records already in the capture to `journal` as a snapshot (which it writes
    // without the lock), then every record that arrives, until another journal (or none) is
    // attached; returns the journal attached before. Both in one locked step, so that the journal
    // misses no record and gets none twice. With `from`, the snapshot begins at the record
    // numbered `from` (in allRecords' store) when the capture holds it: the records before are
    // kept elsewhere.
    RecordJournal* AttachJournal(RecordJournal* journal, std::uint64_t from = 0);
    // Detaches `journal` if it is the one attached; true when it was.
    bool DetachJournal(const RecordJournal* journal);
    [[nodiscard]] bool HasJournal(const RecordJournal* journal) const;

    // Marks record `number` (in allRecords' store) with `text` (empty for a user's mark), or
    // takes the mark away, or the marks of the numbers [begin, end) (returns how many); each
    // takes documentLock and tells the journal. A trigger marks a record this way.
    void Mark(std::uint64_t number, std::string text = {});
    bool Unmark(std::uint64_t number);
    std::size_t UnmarkIn(std::uint64_t begin, std::uint64_t end);

    // The records held now, to be read without the lock (records never change once stored).
    [[nodiscard]] RecordSnapshot Snapshot() const;

    // Replaces the capture with the records and counter frequency of `loaded` (which receives
    // the old ones, to delete them outside the locks). Takes the application lock, then
    // documentLock.
    void TakeContents(CKorvaneDoc& loaded);

    // Forgets up to `count` of the oldest records, which are kept elsewhere (in files of a
    // rotating recording), so that a capture of weeks needs bounded memory. Records the display
    // has not taken yet stay. The Time column keeps its origin: the first record ever captured.
    // Nobody may still read a snapshot's records that are released.
    // Returns how many records were released.
    std::size_t ReleaseOldest(std::size_t count);

    // The Time column's origin for records that the capture does not hold (a capture file read
    // record by record): the startTicks of its first record.
    void SetTimeOrigin(std::int64_t ticks);

    [[nodiscard]] std::mutex& ApplicationLock() const { return applicationLock_; }

    // Changes whenever records leave the capture (a new or opened capture, released records): a
    // holder of pointers to records taken before a change must drop them unread.
    [[nodiscard]] std::uint64_t ContentsGeneration() const;

  private:
    // Stores the record and hands it to the journal (documentLock held).
    void Store(const CKovBloc& record);
    void ReleaseLanes();

    std::mutex& applicationLock_;
    TimeOrderedIntake intake_;          // its queue guarded by documentLock
    RecordJournal* journal_ = nullptr;  // guarded by documentLock
    // The startTicks of the oldest record once it has been released.
    std::optional<std::int64_t> releasedOrigin_;  // guarded by documentLock
    std::uint64_t contentsGeneration_ = 0;        // guarded by documentLock
};

}  // namespace korvane
