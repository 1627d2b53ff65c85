#pragma once

#include <sys/resource.h>

#include <cstddef>
#include <fstream>
#include <string>

namespace korvane::test {

// Limits this process's address space to what it has now and `more` bytes beyond, so that
// memory runs out soon after (a test's child process only: the limit stays). False when the
// size could not be read or the limit set.
inline bool LimitAddressSpace(std::size_t more) {
    long size = 0;
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            size = std::stol(line.substr(7)) * 1024;
        }
    }
    rlimit limit{};
    if (size == 0 || ::getrlimit(RLIMIT_AS, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = static_cast<rlim_t>(size) + static_cast<rlim_t>(more);
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

// Takes the limit LimitAddressSpace set away again (up to the hard limit, which it left).
inline bool LiftAddressSpaceLimit() {
    rlimit limit{};
    if (::getrlimit(RLIMIT_AS, &limit) != 0) {
        return false;
    }
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace korvane::test
