#pragma once

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "CKovBloc.h"

namespace korvane {

// Deletes rows that the display has dropped on a thread of its own, so that dropping a million
// rows (a mode switch, a new capture) costs the window no pause. The rows are copies that nothing
// else refers to. Few rows are deleted at once, in place. The destructor waits until every row
// handed over is deleted.
class RowDisposal {
  public:
    using Rows = std::deque<std::unique_ptr<CKovBloc>>;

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
