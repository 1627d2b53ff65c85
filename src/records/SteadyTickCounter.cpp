/*
 * Supplies the process's tick source: a steady clock read in nanoseconds, and one atomic pointer
 * to the counter in force.
 */
#include "SteadyTickCounter.h"

#include <atomic>
#include <chrono>

namespace korvane {

std::int64_t SteadyTickCounter::Now() const {
    using namespace std::chrono;
    return duration_cast<nanoseconds>(steady_clock::now().time_since_epoch()).count();
}

namespace {
const SteadyTickCounter steadyCounter;
// Never null, since installing null puts the steady counter back. The pointer does not own an
// installed counter, which must outlive its use.
std::atomic<const TickCounter*> installedCounter{&steadyCounter};
}  // namespace

const TickCounter& CurrentTickCounter() {
    return *installedCounter.load(std::memory_order_acquire);
}

const TickCounter* InstallTickCounter(const TickCounter* counter) {
    return installedCounter.exchange(counter != nullptr ? counter : &steadyCounter,
                                     std::memory_order_acq_rel);
}

}  // namespace korvane
