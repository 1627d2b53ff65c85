#pragma once

#include "TickCounter.h"

namespace korvane {

// Puts a counter in force for the lifetime of this object (tests use a fake counter so that the
// timestamps of the records they make are known in advance).
class ScopedTickCounter {
  public:
    explicit ScopedTickCounter(const TickCounter& counter)
        : previous_(InstallTickCounter(&counter)) {}
    ~ScopedTickCounter() { InstallTickCounter(previous_); }
    ScopedTickCounter(const ScopedTickCounter&) = delete;
    ScopedTickCounter& operator=(const ScopedTickCounter&) = delete;

  private:
    const TickCounter* previous_;
};

}  // namespace korvane
