/*
 * Lets a caller poll for termination signals instead of being killed by them: the constructor
 * blocks them, Interrupted() takes one, and the destructor restores the old mask.
 */
#include "InterruptWatch.h"

#include <pthread.h>

namespace korvane::kovtool {

InterruptWatch::InterruptWatch() {
    sigemptyset(&signals_);
    sigaddset(&signals_, SIGINT);
    sigaddset(&signals_, SIGTERM);
    sigaddset(&signals_, SIGHUP);
    pthread_sigmask(SIG_BLOCK, &signals_, &previous_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, nullptr);
}

InterruptWatch::~InterruptWatch() {
    const timespec now{0, 0};
    // Pending signals are drained before the mask goes back, since unblocking could deliver them.
    while (sigtimedwait(&signals_, nullptr, &now) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &previous_, nullptr);
}

bool InterruptWatch::Interrupted(std::chrono::milliseconds wait) {
    // Split because tv_nsec must stay below one second: 1500 ms becomes 1 s and 500'000'000 ns.
    const timespec timeout{static_cast<time_t>(wait.count() / 1000),
                           static_cast<long>(wait.count() % 1000) * 1'000'000};
    return sigtimedwait(&signals_, nullptr, &timeout) > 0;
}

}  // namespace korvane::kovtool
