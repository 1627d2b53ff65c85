#pragma once

#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

namespace korvane::test {

// What the kernel shows of threads and processes, for tests that must know the other side is
// waiting (or has read) rather than guess it from a pause.

// The kernel's id of the calling thread.
inline pid_t ThreadId() {
    return static_cast<pid_t>(::syscall(SYS_gettid));
}

// The system call thread `tid` of process `pid` is inside while it does not run, with its first
// two arguments; none while it runs, sleeps outside a system call, or is gone.
struct SystemCall {
    long number = -1;
    std::uintptr_t first = 0;
    std::uintptr_t second = 0;
};
inline std::optional<SystemCall> CurrentSystemCall(pid_t pid, pid_t tid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(tid) + "/syscall");
    std::string line;
    if (!std::getline(in, line) || line.empty() || line == "running" || line[0] == '-') {
        return std::nullopt;
    }
    std::istringstream fields(line);
    SystemCall call;
    std::string first;
    std::string second;
    if (!(fields >> call.number >> first >> second)) {
        return std::nullopt;
    }
    call.first = static_cast<std::uintptr_t>(std::stoull(first, nullptr, 16));
    call.second = static_cast<std::uintptr_t>(std::stoull(second, nullptr, 16));
    return call;
}

// Whether thread `tid` of this process sleeps waiting for `mutex` (a futex wait on its word).
inline bool WaitsForMutex(pid_t tid, std::mutex& mutex) {
    const auto call = CurrentSystemCall(::getpid(), tid);
    if (!call || call->number != SYS_futex) {
        return false;
    }
    const auto operation = static_cast<int>(call->second) & FUTEX_CMD_MASK;
    return call->first == reinterpret_cast<std::uintptr_t>(mutex.native_handle()) &&
           (operation == FUTEX_WAIT || operation == FUTEX_WAIT_BITSET);
}

// Whether thread `tid` of process `pid` sleeps in poll (waiting on its descriptors).
inline bool SleepsInPoll(pid_t pid, pid_t tid) {
    const auto call = CurrentSystemCall(pid, tid);
#ifdef SYS_poll
    if (call && call->number == SYS_poll) {
        return true;
    }
#endif
    return call && call->number == SYS_ppoll;
}

// Whether any thread of process `pid` sleeps in poll.
inline bool AnyThreadSleepsInPoll(pid_t pid) {
    std::error_code error;
    for (const auto& task :
         std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/task", error)) {
        if (SleepsInPoll(pid, static_cast<pid_t>(std::stol(task.path().filename().string())))) {
            return true;
        }
    }
    return false;
}

// The bytes process `pid` has taken with read() and its kin from any descriptor so far.
inline std::optional<std::uint64_t> BytesRead(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/io");
    std::string name;
    std::uint64_t value = 0;
    while (in >> name >> value) {
        if (name == "rchar:") {
            return value;
        }
    }
    return std::nullopt;
}

// Waits, looking every few milliseconds, until `condition` holds; false once `limit` has passed.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

}  // namespace korvane::test
