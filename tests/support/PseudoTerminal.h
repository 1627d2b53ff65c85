#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace korvane::test {

// A pseudo-terminal pair: tests write to the master, the port under test opens the slave.
class PseudoTerminal {
  public:
    PseudoTerminal() {
        master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
        if (master_ >= 0 && ::grantpt(master_) == 0 && ::unlockpt(master_) == 0) {
            slavePath_ = ::ptsname(master_);
        }
    }
    ~PseudoTerminal() { CloseMaster(); }
    PseudoTerminal(const PseudoTerminal&) = delete;
    PseudoTerminal& operator=(const PseudoTerminal&) = delete;

    [[nodiscard]] const std::string& SlavePath() const { return slavePath_; }
    [[nodiscard]] int Master() const { return master_; }

    // Whether a capture has set the terminal up: raw, and marking line errors (PARMRK), which a
    // capture switches on once it has read what was queued before it opened the port; bytes
    // written from then on are received as the capture reads them. A master shows its slave's
    // settings.
    [[nodiscard]] bool SetUpForCapture() const {
        termios settings{};
        return ::tcgetattr(master_, &settings) == 0 && (settings.c_lflag & ICANON) == 0 &&
               (settings.c_iflag & PARMRK) != 0;
    }

    // Makes the terminal raw, without error marks, as a program that used it before may leave
    // it. A master sets its slave's settings.
    [[nodiscard]] bool MakeRaw() const {
        termios settings{};
        if (::tcgetattr(master_, &settings) != 0) {
            return false;
        }
        ::cfmakeraw(&settings);
        return ::tcsetattr(master_, TCSANOW, &settings) == 0;
    }

    // Writes from `bytes` what the terminal's queues take without anybody reading the other side,
    // never waiting; returns how many bytes that is.
    std::size_t WriteUntilFull(const void* bytes, std::size_t count) {
        const int flags = ::fcntl(master_, F_GETFL);
        (void)::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
        const auto* p = static_cast<const unsigned char*>(bytes);
        std::size_t written = 0;
        while (written < count) {
            const ssize_t done = ::write(master_, p + written, count - written);
            if (done <= 0) {
                break;
            }
            written += static_cast<std::size_t>(done);
        }
        (void)::fcntl(master_, F_SETFL, flags);
        return written;
    }

    // Writes everything, waiting while the terminal's queues are full.
    bool WriteAll(const void* bytes, std::size_t count) {
        const auto* p = static_cast<const unsigned char*>(bytes);
        while (count > 0) {
            const ssize_t written = ::write(master_, p, count);
            if (written < 0) {
                return false;
            }
            p += written;
            count -= static_cast<std::size_t>(written);
        }
        return true;
    }
    void CloseMaster() {
        if (master_ >= 0) {
            ::close(master_);
            master_ = -1;
        }
    }

  private:
    int master_ = -1;
    std::string slavePath_;
};

}  // namespace korvane::test
