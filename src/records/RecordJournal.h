#pragma once

#include <cstdint>
#include <string>

#include "RecordSnapshot.h"

namespace korvane {

class CKovBloc;

// Where the document hands every record as it arrives, so that a capture is kept on disk while
// it runs. Every call comes with documentLock held, in the order of allRecords: they must never
// wait for a disk, and must not throw (a journal that cannot keep a record says so itself).
class RecordJournal {
  public:
    virtual ~RecordJournal() = default;
    // Once, as the journal is attached: the records that come before any Append.
    virtual void TakeBacklog(RecordSnapshot backlog) = 0;
    virtual void Append(const CKovBloc& record) = 0;
    // A mark set on, or taken off, record `number` of the document's store (the backlog brought
    // the marks before).
    virtual void Mark(std::uint64_t /*number*/, const std::string& /*text*/) {}
    virtual void Unmark(std::uint64_t /*number*/) {}
};

}  // namespace korvane
