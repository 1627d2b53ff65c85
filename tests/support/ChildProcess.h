#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

namespace korvane::test {

struct ChildOptions {
    std::vector<std::string> environment;  // "NAME=value" added to the test's own
    bool pipeOutput = false;
    // Runs in the child before the program starts (a private mount, say); a failure there ends
    // the child with status 126.
    std::function<bool()> beforeStart;
};

// A program run as a process of its own, for what only a real process shows: signals, a closed
// pipe, a kill. Standard error goes to a file; standard output to a file or to a pipe that the
// test reads and may close.
class ChildProcess {
  public:
    using Options = ChildOptions;

    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::filesystem::path& scratch, Options options = {}) {
        errPath_ = scratch / "child-stderr.txt";
        outPath_ = scratch / "child-stdout.txt";
        int pipeFds[2] = {-1, -1};
        if (options.pipeOutput && ::pipe2(pipeFds, O_CLOEXEC) != 0) {
            return;
        }
        std::vector<std::string> argStrings{program};
        argStrings.insert(argStrings.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& arg : argStrings) {
            argv.push_back(arg.data());
        }
        argv.push_back(nullptr);
        pid_ = ::fork();
        if (pid_ == 0) {
            const int err = ::open(errPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            const int out = options.pipeOutput
                                ? pipeFds[1]
                                : ::open(outPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
            ::dup2(err, 2);
            ::dup2(out, 1);
            for (const std::string& variable : options.environment) {
                ::putenv(const_cast<char*>(variable.c_str()));
            }
            sigset_t none;
            sigemptyset(&none);
            ::sigprocmask(SIG_SETMASK, &none, nullptr);
            ::signal(SIGPIPE, SIG_DFL);
            if (options.beforeStart && !options.beforeStart()) {
                ::_exit(126);
            }
            ::execv(program.c_str(), argv.data());
            ::_exit(127);
        }
        if (options.pipeOutput) {
            ::close(pipeFds[1]);
            outFd_ = pipeFds[0];
        }
    }
    ~ChildProcess() {
        if (pid_ > 0 && !exited_) {
            ::kill(pid_, SIGKILL);
            (void)Wait(std::chrono::seconds(10));
        }
        CloseOutput();
    }
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    [[nodiscard]] bool Started() const { return pid_ > 0; }
    [[nodiscard]] pid_t Pid() const { return pid_; }
    void Signal(int signal) const { ::kill(pid_, signal); }

    // Reads standard output (a pipe) until `lines` lines have come, it ends, or nothing has come
    // for `limit`.
    std::string ReadLines(int lines, std::chrono::milliseconds limit = std::chrono::minutes(1)) {
        std::string text;
        char c = 0;
        pollfd out{outFd_, POLLIN, 0};
        while (lines > 0 && ::poll(&out, 1, static_cast<int>(limit.count())) == 1 &&
               ::read(outFd_, &c, 1) == 1) {
            text += c;
            lines -= c == '\n' ? 1 : 0;
        }
        return text;
    }
    // How many bytes standard output (a pipe) holds that the test has not read.
    [[nodiscard]] int OutputWaiting() const {
        int waiting = 0;
        return ::ioctl(outFd_, FIONREAD, &waiting) == 0 ? waiting : -1;
    }
    void CloseOutput() {
        if (outFd_ >= 0) {
            ::close(outFd_);
            outFd_ = -1;
        }
    }

    // The wait status, or -1 when the process has not ended within `limit`.
    int Wait(std::chrono::milliseconds limit) {
        const auto until = std::chrono::steady_clock::now() + limit;
        while (!exited_) {
            int status = 0;
            rusage usage{};
            const pid_t done = ::wait4(pid_, &status, WNOHANG, &usage);
            if (done == pid_) {
                exited_ = true;
                status_ = status;
                maxResidentKiB_ = usage.ru_maxrss;
                break;
            }
            if (std::chrono::steady_clock::now() >= until) {
                return -1;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return status_;
    }

    [[nodiscard]] std::string Stderr() const { return Slurp(errPath_); }
    // The most memory the process had resident, once it has ended.
    [[nodiscard]] long MaxResidentKiB() const { return maxResidentKiB_; }
    [[nodiscard]] std::string Stdout() const { return Slurp(outPath_); }

  private:
    static std::string Slurp(const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    pid_t pid_ = -1;
    int outFd_ = -1;
    bool exited_ = false;
    int status_ = 0;
    long maxResidentKiB_ = 0;
    std::filesystem::path errPath_;
    std::filesystem::path outPath_;
};

// "exit 0", "exit 1", "killed by signal 13": a wait status as a test failure shows it.
// Whether `condition` came to hold within `limit`, looked at every 10 ms.
inline bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() >= until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

inline std::string DescribeStatus(int status) {
    if (status == -1) {
        return "still running";
    }
    if (WIFEXITED(status)) {
        return "exit " + std::to_string(WEXITSTATUS(status));
    }
    if (WIFSIGNALED(status)) {
        return "killed by signal " + std::to_string(WTERMSIG(status));
    }
    return "status " + std::to_string(status);
}

}  // namespace korvane::test
