#include "RowDisposal.h"

namespace korvane {

namespace {
constexpr std::size_t kInPlace = 10'000;  // rows deleted on the caller's thread at most
}  // namespace

RowDisposal::~RowDisposal() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    if (worker_.joinable()) {
        worker_.join();
    }
}

void RowDisposal::Dispose(Rows rows) {
    if (rows.size() <= kInPlace) {
        return;  // deleted here, as `rows` goes
    }
    {
        const std::lock_guard lock(mutex_);
        waiting_.push_back(std::move(rows));
        if (!worker_.joinable()) {
            worker_ = std::thread([this] { Work(); });
        }
    }
    wake_.notify_one();
}

void RowDisposal::Work() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
        std::vector<Rows> batch;
        batch.swap(waiting_);
        if (batch.empty() && stopping_) {
            return;
        }
        lock.unlock();
        batch.clear();  // the deletion, outside the lock
        lock.lock();
    }
}

}  // namespace korvane
