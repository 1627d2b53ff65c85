#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "DisplayRows.h"

namespace korvane {

// Deletes rows that the display has dropped on a thread of its own, so that dropping a million
// rows (a mode switch, a new capture) costs the window no pause. Nothing else refers to the rows;
// the store they refer to may go with them. Few rows are deleted at once, in place. The
// destructor waits until every row handed over is deleted.
class RowDisposal {
  public:
    using Rows = DisplayRows;

    RowDisposal() = default;
    ~RowDisposal();
    RowDisposal(const RowDisposal&) = delete;
    RowDisposal& operator=(const RowDisposal&) = delete;

    void Dispose(Rows rows);

  private:
    void Work();

    std::mutex mutex_;
    std::condition_variable wake_;
    std::vector<Rows> waiting_;  // guarded by mutex_
    bool stopping_ = false;      // guarded by mutex_
    std::thread worker_;         // started with the first large batch
};

}  // namespace korvane
