/*
 * Raises the calling thread by the direct system call first and through the registered service
 * second; the atomics let capture threads do so while another thread sets the service.
 */
#include "ThreadPriority.h"

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>

namespace korvane {

namespace {
std::atomic<ThreadPriority::Service> service{nullptr};
std::atomic<bool> told{false};
}  // namespace

void ThreadPriority::SetService(Service raise) {
    service = raise;
}

void ThreadPriority::KeepQuiet() {
    told = true;
}

bool ThreadPriority::RaiseCurrentThread() {
    const auto tid = static_cast<id_t>(::syscall(SYS_gettid));
    // Linux applies PRIO_PROCESS with a thread id to that thread alone.
    if (::setpriority(PRIO_PROCESS, tid, kCaptureNice) == 0) {
        return true;
    }
    if (const Service raise = service.load(); raise != nullptr && raise(tid, kCaptureNice)) {
        return true;
    }
    // exchange lets just one thread print, and KeepQuiet silences the message through the same
    // flag.
    if (!told.exchange(true)) {
        std::fprintf(stderr,
                     "korvane: capture threads run at normal priority (raising it needs "
                     "CAP_SYS_NICE or a nice limit of %d in /etc/security/limits.conf)\n",
                     -kCaptureNice);
    }
    return false;
}

}  // namespace korvane
