#include "PosixSerialPort.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <utility>

#include "ChannelSettings.h"
#include "CommBits.h"
#include "DeviceDiagnosis.h"
#include "DeviceKind.h"
#include "PortEvents.h"
#include "Termios2.h"

namespace korvane {

namespace {

constexpr int kModemTickMs = 10;
// A record takes at most this many bytes: while the own buffer holds as many, a record is served
// from it without asking the driver.
constexpr std::size_t kRecordBytes = 255;
constexpr int kCounterTickMs = 100;
constexpr std::size_t kFillLevel = 64 * 1024;  // the own receive buffer reads no further
constexpr std::size_t kDriverReadSize = 4096;  // asked of the driver per read
// The open reads what the device queued before it this far at most, several times what the kernel
// queues for a tty: a sender that never pauses does not keep the open from ending.
constexpr std::size_t kQueuedAtOpenLimit = 4 * 1024 * 1024;
constexpr std::uint32_t kModemEventBits = event::kCts | event::kDsr | event::kRlsd | event::kRing;
constexpr const char* kRemoved = "device removed";
constexpr const char* kHungUp = "the device hung up";
// An unplugged adapter (or a pseudo-terminal whose other end closed) hangs up first and takes its
// device node a moment later: a hang-up is told from a removal only after this long.
constexpr int kNodeGoneWithinMs = 100;
constexpr int kNodeLookEveryMs = 2;

[[nodiscard]] bool NodeMissing(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) != 0 && (errno == ENOENT || errno == ENOTDIR);
}

std::uint32_t ModemLinesFrom(int bits) {
    return ((bits & TIOCM_CTS) != 0 ? modemLine::kCtsOn : 0) |
           ((bits & TIOCM_DSR) != 0 ? modemLine::kDsrOn : 0) |
           ((bits & TIOCM_RI) != 0 ? modemLine::kRingOn : 0) |
           ((bits & TIOCM_CD) != 0 ? modemLine::kRlsdOn : 0);
}

}  // namespace

std::unique_ptr<PosixSerialPort> PosixSerialPort::Open(const std::string& path,
                                                       std::string& error) {
    // A file, a folder or a device that is no terminal is never opened: opening some devices
    // does something.
    if (const DeviceKind kind = DeviceKind::Of(path); !kind.MayOpen()) {
        error = kind.Refusal();
        return nullptr;
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        error = DeviceDiagnosis::OpenFailure(path, errno);
        return nullptr;
    }
    auto fail = [&](const std::string& why) {
        error = why;
        ::close(fd);
        return nullptr;
    };
    if (!::isatty(fd)) {
        return fail("not a serial port (a device that is no terminal)");
    }
    // Exclusive use: an advisory lock that other serial programs honour, then the tty's own
    // exclusive mode (which root bypasses).
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        return fail(errno == EWOULDBLOCK ? DeviceDiagnosis::InUse(path) : std::strerror(errno));
    }
    (void)::ioctl(fd, TIOCEXCL);
    const termios2::SavedConfiguration original = termios2::Save(fd);
    // The kernel marks errors and doubles FF bytes (PARMRK) as bytes enter its queue, not as they
    // are read: what it queued before this open was received under the device's earlier
    // settings. Switching marks on at once would read an FF 00 among plain bytes as a line error
    // and drop bytes. So the device goes raw with marks as they were, everything it has queued is
    // read as it was received (plain data, the first bytes of the first records) until a read
    // finds nothing, and only then are marks switched on. A byte that enters the queue between
    // that last read and the switch, a few microseconds, is still read as marked.
    const bool markedBefore = termios2::MarksErrors(original);
    if (!termios2::MakeRaw(fd, markedBefore)) {
        const std::string why = std::strerror(errno);
        termios2::Restore(fd, original);
        (void)::ioctl(fd, TIOCNXCL);
        return fail("cannot configure the device: " + why);
    }
    const int wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        const std::string why = std::strerror(errno);
        termios2::Restore(fd, original);
        (void)::ioctl(fd, TIOCNXCL);
        return fail(why);
    }
    std::unique_ptr<PosixSerialPort> port(new PosixSerialPort(path, fd, wakeFd, original));
    if (!port->ReceiveQueuedThenMark(markedBefore)) {
        error = std::string("cannot configure the device: ") + std::strerror(errno);
        return nullptr;  // the port puts the device back as it was and closes it
    }
    return port;
}

PosixSerialPort::PosixSerialPort(std::string path, int fd, int wakeFd,
                                 const termios2::SavedConfiguration& original)
    : path_(std::move(path)), fd_(fd), wakeFd_(wakeFd), original_(original) {
    (void)termios2::ReadLine(fd_, state_.line);
    int bits = 0;
    modemWorks_ = ::ioctl(fd_, TIOCMGET, &bits) == 0;
    modemLines_ = modemWorks_ ? ModemLinesFrom(bits) : 0;
    struct serial_icounter_struct icount {};
    countersWork_ = ::ioctl(fd_, TIOCGICOUNT, &icount) == 0;
    if (countersWork_) {
        counters_ = {icount.cts,     icount.dsr,    icount.rng, icount.dcd,        icount.frame,
                     icount.overrun, icount.parity, icount.brk, icount.buf_overrun};
    }
    // What a program before left queued to send; asked again only while it is not yet sent.
    int outgoing = 0;
    driverOutQueue_ =
        ::ioctl(fd_, TIOCOUTQ, &outgoing) == 0 ? static_cast<std::uint32_t>(outgoing) : 0;
}

PosixSerialPort::~PosixSerialPort() {
    // Another program that opens the device next finds it as it was (a plain read would otherwise
    // see the error marks that this port asked for).
    termios2::Restore(fd_, original_);
    (void)::ioctl(fd_, TIOCNXCL);
    ::close(wakeFd_);
    ::close(fd_);
}

bool PosixSerialPort::SetupQueues(std::uint32_t, std::uint32_t) {
    return true;  // the kernel's queues have fixed sizes
}

PortTimeouts PosixSerialPort::GetTimeouts() const {
    const std::lock_guard lock(mutex_);
    return timeouts_;
}

bool PosixSerialPort::SetTimeouts(const PortTimeouts& timeouts) {
    const std::lock_guard lock(mutex_);
    timeouts_ = timeouts;
    return true;
}

PortState PosixSerialPort::GetState() const {
    const std::lock_guard lock(mutex_);
    return state_;
}

bool PosixSerialPort::SetState(const PortState& state) {
    const std::lock_guard lock(mutex_);
    if (!IsAcceptedLine(state.line) || !termios2::ApplyLine(fd_, state)) {
        return false;
    }
    // DTR and RTS held as asked; a pty has neither and ignores it.
    const int dtr = TIOCM_DTR;
    const int rts = TIOCM_RTS;
    (void)::ioctl(fd_, state.dtrControl == LineControl::Disabled ? TIOCMBIC : TIOCMBIS, &dtr);
    if (state.rtsControl != LineControl::Handshake) {
        (void)::ioctl(fd_, state.rtsControl == LineControl::Disabled ? TIOCMBIC : TIOCMBIS, &rts);
    }
    state_ = state;
    return true;
}

void PosixSerialPort::SetEventMask(std::uint32_t mask) {
    const std::lock_guard lock(mutex_);
    mask_ = mask;
    ++maskGeneration_;
    Wake();
}

void PosixSerialPort::Wake() {
    const std::uint64_t one = 1;
    ++systemCalls_;
    (void)!::write(wakeFd_, &one, sizeof one);
    wakePending_ = true;
}

void PosixSerialPort::DrainWakeups() {
    if (!wakePending_) {
        return;  // nothing written since the last drain: no call needed
    }
    std::uint64_t count = 0;
    ++systemCalls_;
    (void)!::read(wakeFd_, &count, sizeof count);
    wakePending_ = false;
}

void PosixSerialPort::MarkGone(const std::string& reason) {
    if (!gone_) {
        gone_ = true;
        goneReason_ = reason;
    }
}

std::string PosixSerialPort::LostCause(int error) const {
    if (NodeMissing(path_)) {
        return kRemoved;  // an unplugged adapter takes its device node along
    }
    if (error == ENODEV || error == ENXIO) {
        return kRemoved;
    }
    if (hungUp_ && (error == 0 || error == EIO)) {
        return kHungUp;
    }
    if (error == EIO || error == 0) {
        return "I/O error";
    }
    return std::strerror(error);
}

bool PosixSerialPort::NodeGoesSoon() const {
    for (int waited = 0; waited < kNodeGoneWithinMs; waited += kNodeLookEveryMs) {
        if (NodeMissing(path_)) {
            return true;
        }
        // Waits on the wake-up descriptor, so a stop or a mask change cuts the wait short (it is
        // left unread: the next wait drains it).
        struct pollfd wake = {wakeFd_, POLLIN, 0};
        if (::poll(&wake, 1, kNodeLookEveryMs) > 0) {
            break;
        }
    }
    return NodeMissing(path_);
}

void PosixSerialPort::AddErrors(std::uint32_t errors) {
    if (errors != 0) {
        errors_ |= errors;
        errorEvent_ = true;
    }
}

void PosixSerialPort::FillFromDriver(std::size_t enough) {
    if (gone_ || input_.size() >= enough) {
        return;
    }
    driverAsked_ = true;
    // Bytes beyond the own buffer's fill level stay in the kernel, whose flow control then holds
    // the sender back (a pty writer waits; a UART driver counts an overrun).
    while (input_.size() < kFillLevel && ReadDriverOnce() == kDriverReadSize) {
    }
    NoteDriverInQueue();
}

void PosixSerialPort::ReadDriverDry(std::size_t limit) {
    if (gone_) {
        return;
    }
    driverAsked_ = true;
    // A tty read gives at most what the line discipline holds (4,095 bytes), which the kernel
    // refills from the driver's buffers as it is read: only a read that finds nothing, after the
    // kernel has moved what it had, says the queue is empty.
    while (input_.size() < limit && ReadDriverOnce() > 0) {
    }
    NoteDriverInQueue();
}

void PosixSerialPort::NoteDriverInQueue() {
    if (driverDry_ || gone_) {
        driverInQueue_ = 0;
        return;
    }
    int pending = 0;
    ++systemCalls_;
    driverInQueue_ = ::ioctl(fd_, TIOCINQ, &pending) == 0 ? static_cast<std::uint32_t>(pending) : 0;
}

void PosixSerialPort::NoteDriverOutQueue() {
    if (driverOutQueue_ == 0 && !state_.xonXoffInput) {
        return;
    }
    int outgoing = 0;
    ++systemCalls_;
    driverOutQueue_ =
        ::ioctl(fd_, TIOCOUTQ, &outgoing) == 0 ? static_cast<std::uint32_t>(outgoing) : 0;
}

std::size_t PosixSerialPort::ReadDriverOnce() {
    std::uint8_t raw[kDriverReadSize];
    for (;;) {
        ++systemCalls_;
        const ssize_t got = ::read(fd_, raw, sizeof raw);
        takenSinceRead_ = false;
        // Fewer bytes than asked: the line discipline gave all it held.
        driverDry_ = got < static_cast<ssize_t>(sizeof raw) && (got >= 0 || errno != EINTR);
        if (got > 0) {
            const std::size_t held = input_.size();
            if (marksOn_) {
                const ParityMarkParser::Marks marks =
                    marks_.Feed(raw, static_cast<std::size_t>(got), input_);
                AddErrors(tally_.FromMarks(static_cast<std::uint32_t>(marks.errorBytes),
                                           static_cast<std::uint32_t>(marks.breaks),
                                           state_.line.parity != parity::kNone));
            } else {
                input_.Append(raw, static_cast<std::size_t>(got));
            }
            receivedBytes_ += input_.size() - held;
            return static_cast<std::size_t>(got);
        }
        if (got == 0) {
            // With VMIN and VTIME at 0 a raw tty reads 0 bytes when it has none; only after a
            // hang-up or an error does it mean the device is gone.
            if (hungUp_ || errored_) {
                MarkGone(LostCause(0));
            }
            return 0;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            MarkGone(LostCause(errno));
        } else if (errored_) {
            MarkGone(LostCause(0));
        }
        return 0;
    }
}

bool PosixSerialPort::ReceiveQueuedThenMark(bool marked) {
    const std::lock_guard lock(mutex_);
    marksOn_ = marked;
    ReadDriverDry(kQueuedAtOpenLimit);
    marksOn_ = true;
    return marked || termios2::MarkErrors(fd_);
}

void PosixSerialPort::PollCounters() {
    if (!countersWork_) {
        return;
    }
    struct serial_icounter_struct now {};
    ++systemCalls_;
    if (::ioctl(fd_, TIOCGICOUNT, &now) != 0) {
        countersWork_ = false;
        return;
    }
    const auto since = [](int now, int before) { return static_cast<std::uint32_t>(now - before); };
    AddErrors(tally_.FromCounters(
        since(now.frame, counters_.frame), since(now.parity, counters_.parity),
        since(now.brk, counters_.brk),
        (now.overrun != counters_.overrun ? lineError::kOverrun : 0) |
            (now.buf_overrun != counters_.bufOverrun ? lineError::kRxOver : 0)));
    modemEvents_ |= (now.cts != counters_.cts ? event::kCts : 0) |
                    (now.dsr != counters_.dsr ? event::kDsr : 0) |
                    (now.dcd != counters_.dcd ? event::kRlsd : 0) |
                    (now.rng != counters_.rng ? event::kRing : 0);
    counters_ = {now.cts,     now.dsr,    now.rng, now.dcd,        now.frame,
                 now.overrun, now.parity, now.brk, now.buf_overrun};
}

void PosixSerialPort::PollModemLines() {
    if (!modemWorks_ || (mask_ & kModemEventBits) == 0) {
        return;
    }
    int bits = 0;
    ++systemCalls_;
    if (::ioctl(fd_, TIOCMGET, &bits) != 0) {
        modemWorks_ = false;
        return;
    }
    const std::uint32_t lines = ModemLinesFrom(bits);
    const std::uint32_t changed = lines ^ modemLines_;
    modemLines_ = lines;
    modemEvents_ |= portEvents::FromModemChange(changed);
}

std::uint32_t PosixSerialPort::PendingEvents() const {
    return (modemEvents_ | portEvents::FromReceived(input_.View(), state_.eventChar) |
            (errorEvent_ ? event::kErr : 0)) &
           mask_;
}

void PosixSerialPort::PollDevice(std::unique_lock<std::mutex>& lock, int timeoutMs) {
    struct pollfd fds[2] = {{fd_, POLLIN, 0}, {wakeFd_, POLLIN, 0}};
    ++systemCalls_;
    lock.unlock();
    const int ready = ::poll(fds, 2, timeoutMs);
    lock.lock();
    if (ready > 0 && (fds[1].revents & POLLIN) != 0) {
        wakePending_ = true;
        DrainWakeups();
    }
    if (ready > 0 && fds[0].revents != 0) {
        driverDry_ = false;  // bytes came, or the device has something to say
    }
    if (ready > 0 && (fds[0].revents & POLLNVAL) != 0) {
        MarkGone("the device was closed");
    }
    if (ready > 0 && (fds[0].revents & POLLERR) != 0) {
        errored_ = true;  // gone once the bytes still queued are read; the read says why
    }
    if (ready > 0 && (fds[0].revents & POLLHUP) != 0) {
        hungUp_ = true;  // gone once the bytes still queued are read
    }
}

WaitResult PosixSerialPort::WaitEvent() {
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = maskGeneration_;
    DrainWakeups();  // a mask change before the wait does not end it
    WaitResult result;
    for (;;) {
        if (mask_ == 0 || generation != maskGeneration_) {
            return result;
        }
        // With bytes in the own buffer a record is due at once: the driver is asked for more only
        // when the buffer is empty, and for its counters and modem lines at least every tick.
        // After a read that emptied the driver's queue, poll() says when more comes.
        if (!driverDry_) {
            FillFromDriver(1);
        }
        if (driverAsked_ || TickDue()) {
            PollCounters();
            PollModemLines();
            lastPoll_ = std::chrono::steady_clock::now();
            driverAsked_ = false;
        }
        if (const std::uint32_t events = PendingEvents(); events != 0) {
            result.events = events;
            modemEvents_ &= ~events;
            if ((events & event::kErr) != 0) {
                errorEvent_ = false;
            }
            return result;
        }
        if (gone_) {
            if (goneReason_ == kHungUp && !hangUpLookedAt_) {
                hangUpLookedAt_ = true;
                lock.unlock();
                const bool removed = NodeGoesSoon();
                lock.lock();
                if (removed) {
                    goneReason_ = kRemoved;
                }
            }
            result.failed = true;
            result.failure = goneReason_;
            return result;
        }
        const bool watchModem = modemWorks_ && (mask_ & kModemEventBits) != 0;
        PollDevice(lock, watchModem ? kModemTickMs : countersWork_ ? kCounterTickMs : -1);
    }
}

bool PosixSerialPort::ClearError(std::uint32_t& errors, ComStat& status) {
    const std::lock_guard lock(mutex_);
    // A record's worth in the own buffer serves the record; only below it is the driver asked
    // for its bytes, its counters and its queue counts, unless nothing was taken since a read
    // that emptied its queue (the counters were then asked as the wait read it).
    if (input_.size() < kRecordBytes && (!driverDry_ || takenSinceRead_)) {
        FillFromDriver(kRecordBytes);
        PollCounters();
    }
    if (input_.size() < kRecordBytes) {
        NoteDriverOutQueue();
    }
    errors = errors_;
    errors_ = 0;
    status = {};
    status.inQueue = static_cast<std::uint32_t>(input_.size()) + driverInQueue_;
    status.outQueue = driverOutQueue_;
    return true;
}

bool PosixSerialPort::TickDue() const {
    return std::chrono::steady_clock::now() - lastPoll_ >= std::chrono::milliseconds(kModemTickMs);
}

std::optional<std::uint32_t> PosixSerialPort::Read(std::uint8_t* buffer, std::uint32_t count,
                                                   std::chrono::milliseconds limit) {
    using Clock = std::chrono::steady_clock;
    std::unique_lock lock(mutex_);
    const std::uint64_t generation = abortGeneration_;
    // As a driver does: the read ends when `count` bytes are there or the total time-out
    // (constant + multiplier per byte) has passed.
    const std::chrono::milliseconds total{
        static_cast<std::uint64_t>(timeouts_.readTotalConstant) +
        static_cast<std::uint64_t>(timeouts_.readTotalMultiplier) * count};
    const auto deadline = Clock::now() + std::min(total == total.zero() ? limit : total, limit);
    for (;;) {
        FillFromDriver(count);
        if (abortGeneration_ != generation) {
            return std::nullopt;
        }
        const auto now = Clock::now();
        if (input_.size() >= count || gone_ || now >= deadline) {
            takenSinceRead_ = true;
            return static_cast<std::uint32_t>(input_.Take(buffer, count));
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now);
        PollDevice(lock, static_cast<int>(std::max<std::int64_t>(1, left.count())));
    }
}

std::uint32_t PosixSerialPort::TakeReceived(std::uint8_t* buffer, std::uint32_t count,
                                            bool askDriver, std::uint32_t& errors,
                                            ComStat& status) {
    const std::lock_guard lock(mutex_);
    errors = 0;
    status = {};
    if (input_.empty() && askDriver) {
        ReadDriverDry(kFillLevel);
    }
    if (input_.empty()) {
        return 0;  // the errors stay for the next record that has bytes
    }
    errors = errors_;
    errors_ = 0;
    status.inQueue = static_cast<std::uint32_t>(input_.size()) + driverInQueue_;
    status.outQueue = driverOutQueue_;
    takenSinceRead_ = true;
    return static_cast<std::uint32_t>(input_.Take(buffer, count));
}

bool PosixSerialPort::GetModemStatus(std::uint32_t& status) {
    const std::lock_guard lock(mutex_);
    int bits = 0;
    if (!modemWorks_ || (++systemCalls_, ::ioctl(fd_, TIOCMGET, &bits) != 0)) {
        status = 0;
        return false;
    }
    status = ModemLinesFrom(bits);
    return true;
}

void PosixSerialPort::ClearBreak() {
    (void)::ioctl(fd_, TIOCCBRK);
}

void PosixSerialPort::Purge(std::uint32_t flags) {
    const std::lock_guard lock(mutex_);
    if ((flags & purge::kRxClear) != 0) {
        ++systemCalls_;
        (void)::tcflush(fd_, TCIFLUSH);
        input_.Clear();
        marks_.Reset();
        driverInQueue_ = 0;
    }
    if ((flags & purge::kTxClear) != 0) {
        (void)::tcflush(fd_, TCOFLUSH);
    }
    if ((flags & (purge::kRxAbort | purge::kTxAbort)) != 0) {
        ++abortGeneration_;
        Wake();
    }
}

}  // namespace korvane
