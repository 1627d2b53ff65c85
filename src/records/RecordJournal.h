#pragma once

namespace korvane {

class CKovBloc;

// Where the document hands every record as it arrives, so that a capture is kept on disk while
// it runs. Called with documentLock held, in the order of allRecords: it must never wait for a
// disk.
class RecordJournal {
  public:
    virtual ~RecordJournal() = default;
    virtual void Append(const CKovBloc& record) = 0;
};

}  // namespace korvane
