#pragma once

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace korvane::bench {

// Seconds taken by fn, the best of `runs` runs (the least disturbed by the rest of the machine).
template <typename Fn>
double BestSeconds(int runs, Fn&& fn) {
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        fn();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        best = took.count() < best ? took.count() : best;
    }
    return best;
}

// Resident set size of this process in bytes.
inline long ResidentBytes() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0;
    long resident = 0;
    statm >> pages >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

// Runs `measure` in a child process of its own and returns its figures (a plain struct): every
// run starts with memory that no earlier run has touched, as a fresh program does (the first
// write to a fresh page costs several microseconds here), so that no run is flattered by pages an
// earlier one left behind. Empty figures when the child fails.
template <typename Figures, typename Measure>
Figures InFreshProcess(Measure&& measure) {
    int fds[2];
    if (::pipe(fds) != 0) {
        return {};
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(fds[0]);
        const Figures figures = measure();
        (void)!::write(fds[1], &figures, sizeof figures);
        ::_exit(0);
    }
    ::close(fds[1]);
    Figures figures{};
    if (child < 0 || ::read(fds[0], &figures, sizeof figures) != sizeof figures) {
        figures = {};
    }
    ::close(fds[0]);
    if (child > 0) {
        ::waitpid(child, nullptr, 0);
    }
    return figures;
}

// The most memory this process has had resident, in bytes.
inline long PeakResidentBytes() {
    rusage usage{};
    ::getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss * 1024;
}

}  // namespace korvane::bench
