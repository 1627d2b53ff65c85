#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "LineErrorTally.h"
#include "ParityMarkParser.h"
#include "ReceiveBuffer.h"
#include "SerialPort.h"
#include "Termios2.h"

namespace korvane {

// A Linux serial device (/dev/ttyS*, /dev/ttyUSB*, /dev/ttyACM*, by-id links, ptys) on termios
// and ioctls. Everything the driver delivers is read into the port's own receive buffer, from
// which reads, queue counts and the un-escaping of error marks work. The event wait is poll() on
// the device and an eventfd that mask changes and purges write to.
//
// Line errors come from the driver's error counters (TIOCGICOUNT) where it keeps them and from
// the marks in the byte stream, tallied so that an error both show is reported once (a driver
// whose counters stay at zero still reports the marks). Marks cannot tell parity from framing
// errors: a marked byte counts as a parity error while the line uses parity and as a framing
// error without parity, and a marked NUL counts as a break. Modem lines are compared on a 10 ms
// tick while their events are armed. What a driver cannot do (modem lines and counters on a pty) is
// left out quietly.
//
// The driver is read 4 KiB at a time; while the own buffer holds a record's worth (255 bytes) a
// record is served from it without a system call, and the driver's counters and modem lines are
// then asked at least every 10 ms. A record's input queue count is then the bytes in the own
// buffer plus the driver's queue as it was when last known, and its output queue count the
// driver's as last known: what was received and not yet taken, as far as the port knows.
//
// The queue counts are known without asking where the reads tell them. A read that gives fewer
// bytes than asked has taken everything the line discipline held (it never holds more than a
// read asks for), so the driver's input queue is empty as that read returns, just as TIOCINQ
// would then say; TIOCINQ is asked only when reading stops on a full read. Nothing this port
// does writes to the device, so an output queue seen empty stays empty: TIOCOUTQ is asked again
// only while it was last seen holding bytes (what a program before left queued) or while the
// kernel's own flow control (XON/XOFF on input) may queue a stop or start character. A wait
// after a read that emptied the driver's queue goes straight to poll(), which tells when bytes
// come, and a record taken in the same wake-up as that read is not topped up by another read:
// a small frame costs one poll() and one read().
class PosixSerialPort final : public SerialPort {
  public:
    // Opens the device for exclusive use; null with `error` saying why it cannot be opened.
    [[nodiscard]] static std::unique_ptr<PosixSerialPort> Open(const std::string& path,
                                                               std::string& error);
    ~PosixSerialPort() override;
    PosixSerialPort(const PosixSerialPort&) = delete;
    PosixSerialPort& operator=(const PosixSerialPort&) = delete;

    [[nodiscard]] bool SetupQueues(std::uint32_t inputSize, std::uint32_t outputSize) override;
    [[nodiscard]] PortTimeouts GetTimeouts() const override;
    bool SetTimeouts(const PortTimeouts& timeouts) override;
    [[nodiscard]] PortState GetState() const override;
    [[nodiscard]] bool SetState(const PortState& state) override;
    void SetEventMask(std::uint32_t mask) override;
    [[nodiscard]] WaitResult WaitEvent() override;
    [[nodiscard]] bool ClearError(std::uint32_t& errors, ComStat& status) override;
    [[nodiscard]] std::optional<std::uint32_t> Read(std::uint8_t* buffer, std::uint32_t count,
                                                    std::chrono::milliseconds limit) override;
    [[nodiscard]] std::uint32_t TakeReceived(std::uint8_t* buffer, std::uint32_t count,
                                             bool askDriver, std::uint32_t& errors,
                                             ComStat& status) override;
    [[nodiscard]] bool GetModemStatus(std::uint32_t& status) override;
    void ClearBreak() override;
    void Purge(std::uint32_t flags) override;

    // The system calls this port has made so far (for the benchmarks).
    [[nodiscard]] std::uint64_t SystemCalls() const {
        const std::lock_guard lock(mutex_);
        return systemCalls_;
    }
    // The bytes this port has read from the device so far, with the error marks undone.
    [[nodiscard]] std::uint64_t ReceivedBytes() const {
        const std::lock_guard lock(mutex_);
        return receivedBytes_;
    }

  private:
    PosixSerialPort(std::string path, int fd, int wakeFd,
                    const termios2::SavedConfiguration& original);

    // Reads everything the device has queued as received with marks (`marked`) or without,
    // then switches marks on; false when the device refuses them.
    [[nodiscard]] bool ReceiveQueuedThenMark(bool marked);

    // All with mutex_ held.
    // Reads what the driver has while the own buffer holds fewer than `enough` bytes.
    void FillFromDriver(std::size_t enough);
    // Reads until the driver has nothing more or the own buffer holds `limit` bytes.
    void ReadDriverDry(std::size_t limit);
    // One read of the driver into the own buffer, marks undone while they are on; how many bytes
    // the driver gave (0 when it had none or the device is gone).
    [[nodiscard]] std::size_t ReadDriverOnce();
    // After reading stopped: the driver's input queue is empty when the last read emptied it,
    // otherwise as TIOCINQ tells.
    void NoteDriverInQueue();
    // TIOCOUTQ, asked only while the output queue may hold bytes.
    void NoteDriverOutQueue();
    [[nodiscard]] bool TickDue() const;
    void PollCounters();
    void PollModemLines();
    [[nodiscard]] std::uint32_t PendingEvents() const;
    void AddErrors(std::uint32_t errors);
    void MarkGone(const std::string& reason);
    // Why the device is gone after a read failed with `error` (or 0 after a hang-up): removed,
    // hung up, an I/O error.
    [[nodiscard]] std::string LostCause(int error) const;
    // Without mutex_: whether the device node vanishes within a moment of a hang-up (the adapter
    // was unplugged) or stays (the line hung up).
    [[nodiscard]] bool NodeGoesSoon() const;
    void Wake();
    void DrainWakeups();
    // Waits for the device or a wake-up, at most timeoutMs (-1: no limit); releases the lock
    // meanwhile.
    void PollDevice(std::unique_lock<std::mutex>& lock, int timeoutMs);

    const std::string path_;
    const int fd_;
    const int wakeFd_;
    // What the device was configured as before it was opened, put back when it closes.
    const termios2::SavedConfiguration original_;
    mutable std::mutex mutex_;
    PortState state_;
    PortTimeouts timeouts_;
    ReceiveBuffer input_;
    ParityMarkParser marks_;
    bool marksOn_ = true;  // the device marks errors in the stream (off only while opening)
    LineErrorTally tally_;
    std::uint32_t errors_ = 0;
    bool errorEvent_ = false;
    std::uint32_t mask_ = 0;
    std::uint64_t maskGeneration_ = 0;
    std::uint64_t abortGeneration_ = 0;
    bool modemWorks_ = false;
    std::uint32_t modemLines_ = 0;
    std::uint32_t modemEvents_ = 0;
    bool countersWork_ = false;
    struct Counters {
        int cts = 0, dsr = 0, rng = 0, dcd = 0, frame = 0, overrun = 0, parity = 0, brk = 0,
            bufOverrun = 0;
    } counters_;
    bool hungUp_ = false;
    bool errored_ = false;  // poll reported an error; the next read tells which
    bool gone_ = false;
    std::string goneReason_;
    bool hangUpLookedAt_ = false;  // a hang-up was told from a removal once
    bool wakePending_ = false;     // the eventfd may hold a count to drain
    bool driverAsked_ = false;     // the driver was read since counters and lines were last asked
    // The last read of the driver emptied its queue, and poll() has not said since that bytes came.
    bool driverDry_ = false;
    bool takenSinceRead_ = false;  // bytes were taken from the own buffer since the last read
    std::chrono::steady_clock::time_point lastPoll_{};
    std::uint32_t driverInQueue_ = 0;   // the driver's input queue as last known
    std::uint32_t driverOutQueue_ = 0;  // TIOCOUTQ as last asked
    std::uint64_t systemCalls_ = 0;
    std::uint64_t receivedBytes_ = 0;
};

}  // namespace korvane
