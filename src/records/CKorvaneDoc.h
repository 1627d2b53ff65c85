#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>

#include "CKovBloc.h"

namespace korvane {

// The capture: every record made since the capture was last cleared or loaded, oldest first, and
// the queue of records that the display has not taken yet. Capture threads hand records in with
// AddCapturedRecord; everybody else reads or changes the two lists only while holding
// documentLock.
class CKorvaneDoc {
  public:
    // Owns every record of the capture. Indexable, so that any of millions of rows is reached at
    // once; appending never moves a record.
    std::deque<std::unique_ptr<CKovBloc>> allRecords;
    // Records appended since the display last took them, oldest first; refers to records owned by
    // allRecords.
    std::deque<const CKovBloc*> transientRecords;
    mutable std::mutex documentLock;
    // Ticks per second of the counter that stamped the records.
    std::int64_t counterFrequency;

    // applicationLock is the application's lock, which clearing takes before documentLock.
    explicit CKorvaneDoc(std::mutex& applicationLock);
    CKorvaneDoc(const CKorvaneDoc&) = delete;
    CKorvaneDoc& operator=(const CKorvaneDoc&) = delete;
    ~CKorvaneDoc() = default;

    // Takes a filled record from a capture thread and appends it to both lists.
    void AddCapturedRecord(std::unique_ptr<CKovBloc> record);

    // The record's startTicks less that of the oldest record. With no record in the capture the
    // result is false and ticks is 0.
    [[nodiscard]] bool GetElapsedTicks(const CKovBloc& record, std::int64_t& ticks) const;

    // Empties the capture: deletes every record and empties the transient queue. Takes the
    // application lock, then documentLock.
    void DeleteContents();

    // Starts a new, empty capture that takes this machine's counter frequency.
    [[nodiscard]] bool OnNewDocument();

    [[nodiscard]] std::mutex& ApplicationLock() const { return applicationLock_; }

  private:
    std::mutex& applicationLock_;
};

}  // namespace korvane
