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

namespace {

// What an interrupt does once the capture has ended: nothing. A handler (not SIG_IGN, which a
// program started later would inherit) goes back to the default at exec.
void LateInterrupt(int /*signal*/) {}

}  // namespace

InterruptWatch::~InterruptWatch() {
    const timespec now{0, 0};
    while (sigtimedwait(&signals_, nullptr, &now) > 0) {
    }
    // The capture is saved and the program is ending: an interrupt from here on must not kill it
    // and so turn the capture's exit status into a signal's.
    struct sigaction late {};
    late.sa_handler = LateInterrupt;
    sigemptyset(&late.sa_mask);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        sigaction(signal, &late, nullptr);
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
