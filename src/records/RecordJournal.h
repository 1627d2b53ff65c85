#pragma once

#include "RecordSnapshot.h"

namespace korvane {

class CKovBloc;

// Where the document hands every record as it arrives, so that a capture is kept on disk while
// it runs. Both calls come with documentLock held, in the order of allRecords: they must never
// wait for a disk, and must not throw (a journal that cannot keep a record says so itself).
class RecordJournal {
  public:
    virtual ~RecordJournal() = default;
    // Once, as the journal is attached: the records that come before any Append.
    virtual void TakeBacklog(RecordSnapshot backlog) = 0;
    virtual void Append(const CKovBloc& record) = 0;
};

}  // namespace korvane
