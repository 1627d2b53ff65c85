// The capture engine on the kernel's own tty path, through pseudo-terminals.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <random>
#include <system_error>
#include <thread>

#include "ApplicationCore.h"
#include "CKorvaneDoc.h"
#include "ChildProcess.h"
#include "CommBits.h"
#include "FileImage.h"
#include "PosixSerialPort.h"
#include "PseudoTerminal.h"
#include "SystemPortServices.h"
#include "TestRecords.h"
#include "ThreadState.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

class PtyCapture : public testing::Test {
  protected:
    PtyCapture() {
        core.SetCaptureDoc(&doc);
        core.enabled[1] = false;
        core.portNumber[0] = 7;
        core.deviceMap.Set(7, pty.SlavePath());
    }
    ~PtyCapture() override { core.StopChannels(); }

    void Start() {
        ASSERT_FALSE(pty.SlavePath().empty());
        ASSERT_TRUE(core.Device(0).Open(7)) << core.Device(0).LastError();
        ASSERT_TRUE(core.Device(0).StartCapture());
    }

    // The bytes captured so far, in order; checks every record on the way.
    std::vector<std::uint8_t> Captured() {
        const std::lock_guard lock(doc.documentLock);
        return CapturedLocked();
    }
    // As Captured, with documentLock held.
    std::vector<std::uint8_t> CapturedLocked() {
        std::vector<std::uint8_t> bytes;
        for (const auto& record : doc.allRecords) {
            EXPECT_EQ(record->port, 7);
            EXPECT_LE(record->length, 255u);
            if (record->data) {
                bytes.insert(bytes.end(), record->data.get(), record->data.get() + record->length);
            }
        }
        return bytes;
    }

    // Waits (real time: this is the kernel's path) until `count` bytes were captured.
    bool WaitForBytes(std::size_t count) {
        const auto until = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < until) {
            if (Captured().size() >= count) {
                return true;
            }
            std::this_thread::sleep_for(5ms);
        }
        return false;
    }

    test::PseudoTerminal pty;
    SystemPortServices services;
    ApplicationCore core{services};
    CKorvaneDoc doc{core.applicationLock};
};

TEST_F(PtyCapture, BytesArriveCompleteAndInOrderFFIncluded) {
    Start();
    std::vector<std::uint8_t> sent(3 * 1024 * 1024);  // far more than any buffer on the way
    std::mt19937 random(42);
    for (auto& byte : sent) {
        byte = static_cast<std::uint8_t>(random());
    }
    for (int i = 0; i < 300; ++i) {
        sent[static_cast<std::size_t>(i) * 600] = 0xFF;  // doubled by the line discipline
        sent[static_cast<std::size_t>(i) * 600 + 1] = 0xFF;
    }
    std::thread writer([&] { pty.WriteAll(sent.data(), sent.size()); });
    writer.join();
    ASSERT_TRUE(WaitForBytes(sent.size()));
    EXPECT_EQ(Captured(), sent);
    const std::lock_guard lock(doc.documentLock);
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->eventMask, event::kRxChar);
        EXPECT_EQ(record->errorMask, 0u);
    }
}

// Writes `bytes` to the terminal's master on a thread of its own until all are written or it is
// told to stop, whether or not anybody reads the other side.
class Flood {
  public:
    Flood(int master, const std::vector<std::uint8_t>& bytes) : master_(master) {
        (void)::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) | O_NONBLOCK);
        writer_ = std::thread([this, &bytes] {
            std::size_t done = 0;
            while (done < bytes.size() && !stop_) {
                struct pollfd out = {master_, POLLOUT, 0};
                if (::poll(&out, 1, 50) <= 0) {
                    continue;  // full: look at the stop flag again
                }
                const ssize_t written = ::write(master_, bytes.data() + done, bytes.size() - done);
                if (written > 0) {
                    done += static_cast<std::size_t>(written);
                }
            }
        });
    }
    ~Flood() {
        stop_ = true;
        writer_.join();
        (void)::fcntl(master_, F_SETFL, ::fcntl(master_, F_GETFL) & ~O_NONBLOCK);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

  private:
    int master_;
    std::atomic<bool> stop_{false};
    std::thread writer_;
};

// A capture stopped while bytes flow makes records of every byte its port has read, those in the
// port's own receive buffer included, however long the sender goes on.
TEST_F(PtyCapture, StopWhileBytesFlowKeepsEveryByteThePortRead) {
    Start();
    auto* port = dynamic_cast<PosixSerialPort*>(core.Device(0).Port());
    ASSERT_NE(port, nullptr);
    std::vector<std::uint8_t> sent(8 * 1024 * 1024);
    std::mt19937 random(7);
    for (auto& byte : sent) {
        byte = static_cast<std::uint8_t>(random());  // 0xFF among them, doubled by the kernel
    }
    Flood flood(pty.Master(), sent);
    ASSERT_TRUE(WaitForBytes(64 * 1024));
    // The stop is asked for while the port holds bytes not yet made into records: with
    // documentLock held no record enters the document, and the capture thread has at most one
    // record (255 bytes) in hand, so the rest of what the port read and the document lacks is
    // still in the port.
    bool stopAsked = false;
    const auto until = std::chrono::steady_clock::now() + 20s;
    while (!stopAsked && std::chrono::steady_clock::now() < until) {
        {
            const std::lock_guard lock(doc.documentLock);
            if (port->ReceivedBytes() > CapturedLocked().size() + 255) {
                core.Device(0).stopRequested = true;
                stopAsked = true;
            }
        }
        if (!stopAsked) {
            std::this_thread::sleep_for(1ms);  // polling interval, not a readiness guess
        }
    }
    ASSERT_TRUE(stopAsked);
    core.Device(0).StopCapture();
    const std::uint64_t received = port->ReceivedBytes();
    const auto captured = Captured();
    ASSERT_EQ(captured.size(), received);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), sent.begin()));
    const std::lock_guard lock(doc.documentLock);
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->errorMask, 0u);
    }
}

// Whether a thread of this process sleeps waiting for `mutex`.
bool AnyThreadWaitsFor(std::mutex& mutex) {
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        if (test::WaitsForMutex(static_cast<pid_t>(std::stol(task.path().filename().string())),
                                mutex)) {
            return true;
        }
    }
    return false;
}

// A capture stopped while the kernel still queues bytes that its port has not read reads the
// port dry before it closes it: every byte sent is in a record, none is flushed.
TEST_F(PtyCapture, StopReadsWhatTheKernelStillQueues) {
    Start();
    std::vector<std::uint8_t> sent(1024 * 1024);
    std::mt19937 random(11);
    for (auto& byte : sent) {
        byte = static_cast<std::uint8_t>(random());  // 0xFF among them, doubled by the kernel
    }
    (void)::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
    std::size_t written = 0;
    const auto write = [&] {
        const ssize_t done = ::write(pty.Master(), sent.data() + written, sent.size() - written);
        if (done > 0) {
            written += static_cast<std::size_t>(done);
        }
        return done > 0;
    };
    {
        // With documentLock held the capture thread stops at handing its next record over; once
        // it waits there, it reads nothing more, and what the master still takes fills the
        // kernel's queue.
        std::unique_lock lock(doc.documentLock);
        ASSERT_TRUE(test::WaitUntil([&] {
            while (write()) {
            }
            return AnyThreadWaitsFor(doc.documentLock);
        }));
        while (write()) {
        }
        ASSERT_LT(written, sent.size());
        core.Device(0).stopRequested = true;
    }
    core.Device(0).StopCapture();
    const auto captured = Captured();
    ASSERT_EQ(captured.size(), written);
    EXPECT_TRUE(std::equal(captured.begin(), captured.end(), sent.begin()));
    const std::lock_guard lock(doc.documentLock);
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->errorMask, 0u);
    }
}

// Closing a port never discards what the device received: bytes that came while it was open
// without a capture are there for the next capture, which reads them first. (They were received
// with error marks, which the next open cannot know: an FF among them would come out doubled.)
TEST_F(PtyCapture, CloseKeepsWhatTheDeviceReceived) {
    ASSERT_TRUE(core.Device(0).Open(7)) << core.Device(0).LastError();
    const std::string before = "received while no capture ran.";
    ASSERT_TRUE(pty.WriteAll(before.data(), before.size()));
    core.Device(0).Close();
    Start();
    const std::string after = "then captured";
    ASSERT_TRUE(pty.WriteAll(after.data(), after.size()));
    ASSERT_TRUE(WaitForBytes(before.size() + after.size()));
    const auto captured = Captured();
    EXPECT_EQ(std::string(captured.begin(), captured.end()), before + after);
}

// Bytes queued on the device before the capture opened it were received under the device's
// earlier settings, with or without error marks; bytes after the open are received with marks.
// Each is read as it was received: nothing is lost and no line error is made up.
class PtyQueuedBeforeOpen : public PtyCapture, public testing::WithParamInterface<bool> {};

TEST_P(PtyQueuedBeforeOpen, AreCapturedAsTheyCameWithoutALineError) {
    // Another program has the device open, with or without marks, while bytes come in. It keeps
    // it open until they are queued: the master of a terminal nobody holds reports a hang-up
    // instead of the echo waited for below.
    struct Earlier {
        int fd = -1;
        ~Earlier() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } earlier;
    earlier.fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(earlier.fd, 0);
    if (GetParam()) {
        struct termios tio {};
        ASSERT_EQ(::tcgetattr(earlier.fd, &tio), 0);
        tio.c_iflag |= PARMRK | INPCK;
        ASSERT_EQ(::tcsetattr(earlier.fd, TCSANOW, &tio), 0);
    }
    // The terminal is in its first, line-editing mode: no editing characters among these.
    const std::vector<std::uint8_t> before = {'a', 'b', 0xFF, 0x00, 'c',  'd', 0xFF, 0xFF,
                                              'e', 'f', 0xFF, 0x00, 0x00, 'g', 'h',  '\n'};
    ASSERT_TRUE(pty.WriteAll(before.data(), before.size()));
    // The terminal echoes what its line discipline has received: once the newline's echo is
    // back, every byte above is queued under the earlier settings.
    std::string echo;
    while (echo.find('\n') == std::string::npos) {
        struct pollfd in = {pty.Master(), POLLIN, 0};
        ASSERT_EQ(::poll(&in, 1, 10000), 1) << "no echo";
        char chunk[256];
        const ssize_t got = ::read(pty.Master(), chunk, sizeof chunk);
        ASSERT_GT(got, 0);
        echo.append(chunk, static_cast<std::size_t>(got));
    }
    ::close(earlier.fd);
    earlier.fd = -1;
    Start();
    const std::vector<std::uint8_t> after = {'i', 0xFF, 0x00, 'j', 0xFF, 'k'};
    ASSERT_TRUE(pty.WriteAll(after.data(), after.size()));
    std::vector<std::uint8_t> sent = before;
    sent.insert(sent.end(), after.begin(), after.end());
    EXPECT_TRUE(WaitForBytes(sent.size()));
    EXPECT_EQ(Captured(), sent);
    const std::lock_guard lock(doc.documentLock);
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->errorMask, 0u);
        EXPECT_EQ(record->warning, "");
    }
}

INSTANTIATE_TEST_SUITE_P(EarlierSettings, PtyQueuedBeforeOpen, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Marked" : "Unmarked";
                         });

TEST_F(PtyCapture, VanishedDeviceWithoutResumeLosesNothingAndDoesNotSpin) {
    core.Device(0).resumeLostPort = false;
    Start();
    const std::string text = "goodbye\r\n";
    pty.WriteAll(text.data(), text.size());
    ASSERT_TRUE(WaitForBytes(text.size()));
    pty.CloseMaster();
    const auto until = std::chrono::steady_clock::now() + 10s;
    while (!core.Device(0).CaptureEnded() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(5ms);
    }
    ASSERT_TRUE(core.Device(0).CaptureEnded());  // the thread left: no spinning
    std::size_t records = 0;
    {
        const std::lock_guard lock(doc.documentLock);
        records = doc.allRecords.size();
        ASSERT_GE(records, 2u);
        // The pty's device node goes with its master, as an unplugged adapter's does.
        EXPECT_EQ(doc.allRecords.back()->warning, "Port lost: device removed");
        EXPECT_EQ(doc.allRecords.back()->errorMask & lineError::kIoe, lineError::kIoe);
    }
    const auto bytes = Captured();
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), text);
    core.StopChannels();
    EXPECT_FALSE(core.Device(0).IsOpen());
    EXPECT_EQ(doc.allRecords.size(), records);
}

TEST_F(PtyCapture, StopEndsAPendingWaitPromptly) {
    Start();
    auto stopped = std::async(std::launch::async, [&] { core.StopChannels(); });
    EXPECT_EQ(stopped.wait_for(5s), std::future_status::ready);
    stopped.wait();
    EXPECT_FALSE(core.Device(0).IsOpen());
}

// More than a terminal's read gives (4,095 bytes) queued before the open, raw and without marks,
// with bytes that look like marks among them: the open reads all of it as plain data before it
// switches marks on, so it comes out as sent and makes no line error.
TEST(PosixSerialPort, OpenReadsEverythingQueuedBeforeItAsPlainData) {
    test::PseudoTerminal pty;
    ASSERT_TRUE(pty.MakeRaw());
    std::vector<std::uint8_t> pattern;
    for (int i = 0; pattern.size() < 64 * 1024; ++i) {
        const std::uint8_t looks[] = {
            0xFF, 0x00, static_cast<std::uint8_t>('A' + i % 26), 0xFF, 0xFF, 0xFF, 0x00, 0x00, '.'};
        pattern.insert(pattern.end(), std::begin(looks), std::end(looks));
    }
    const std::size_t queued = pty.WriteUntilFull(pattern.data(), pattern.size());
    ASSERT_GT(queued, 2u * 4096);
    std::string error;
    auto port = PosixSerialPort::Open(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr) << error;
    EXPECT_EQ(port->ReceivedBytes(), queued);
    std::vector<std::uint8_t> got(queued + 1);
    const auto read = port->Read(got.data(), static_cast<std::uint32_t>(got.size()), 0ms);
    ASSERT_TRUE(read.has_value());
    got.resize(*read);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), pattern.begin(), pattern.begin() + queued));
    EXPECT_EQ(got.size(), queued);
    std::uint32_t errors = 0;
    ComStat status;
    ASSERT_TRUE(port->ClearError(errors, status));
    EXPECT_EQ(errors, 0u);
}

TEST(PosixSerialPort, ChangingTheEventMaskEndsAWaitAtOnce) {
    test::PseudoTerminal pty;
    std::string error;
    auto port = PosixSerialPort::Open(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr) << error;
    port->SetEventMask(0x01A3);
    std::atomic<pid_t> waiter{0};
    auto waiting = std::async(std::launch::async, [&] {
        waiter = test::ThreadId();
        return port->WaitEvent();
    });
    // The wait sleeps on the device: nothing to report yet.
    EXPECT_TRUE(
        test::WaitUntil([&] { return waiter != 0 && test::SleepsInPoll(::getpid(), waiter); }));
    EXPECT_EQ(waiting.wait_for(0ms), std::future_status::timeout);
    port->SetEventMask(0x01A3);
    ASSERT_EQ(waiting.wait_for(5s), std::future_status::ready);
    const WaitResult result = waiting.get();
    EXPECT_EQ(result.events, 0u);
    EXPECT_FALSE(result.failed);
}

// Bytes the driver has are read 4 KiB at a time; records of 255 bytes are then served from the
// port's own buffer without a system call, and each record's input queue count is what was
// received and not yet taken.
TEST(PosixSerialPort, RecordsFromTheOwnBufferCostNoSystemCalls) {
    test::PseudoTerminal pty;
    // A look at the terminal's input queue, opened before the port takes the terminal for itself.
    const int queue = ::open(pty.SlavePath().c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(queue, 0);
    std::string error;
    auto port = PosixSerialPort::Open(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr) << error;
    port->SetEventMask(event::kRxChar | event::kErr);
    std::vector<std::uint8_t> sent(4000);
    for (std::size_t i = 0; i < sent.size(); ++i) {
        sent[i] = static_cast<std::uint8_t>('A' + i % 26);
    }
    ASSERT_TRUE(pty.WriteAll(sent.data(), sent.size()));
    // All of it through the line discipline, queued for reading.
    const bool queued = test::WaitUntil([&] {
        int count = 0;
        return ::ioctl(queue, FIONREAD, &count) == 0 && count == 4000;
    });
    ::close(queue);
    ASSERT_TRUE(queued);
    const std::uint64_t callsBefore = port->SystemCalls();
    std::vector<std::uint8_t> got;
    std::vector<std::uint32_t> inQueues;
    while (got.size() < sent.size()) {
        const WaitResult wait = port->WaitEvent();
        ASSERT_EQ(wait.events, event::kRxChar);
        std::uint32_t errors = 0;
        ComStat status;
        ASSERT_TRUE(port->ClearError(errors, status));
        inQueues.push_back(status.inQueue);
        std::uint8_t buffer[255];
        const auto read = port->Read(buffer, std::min<std::uint32_t>(status.inQueue, 255), 1s);
        ASSERT_TRUE(read.has_value());
        ASSERT_GT(*read, 0u);
        got.insert(got.end(), buffer, buffer + *read);
    }
    EXPECT_EQ(got, sent);
    ASSERT_EQ(inQueues.size(), 16u);  // 15 records of 255 bytes and one of 175
    for (std::size_t i = 0; i < inQueues.size(); ++i) {
        EXPECT_EQ(inQueues[i], 4000 - 255 * i) << i;
    }
    // One poll and one read of the driver, a drain of the wake-up from the mask, and for the last
    // record a read that finds the driver empty: far below one call per record.
    EXPECT_LE(port->SystemCalls() - callsBefore, 8u);
}

// Small frames, each written once the one before was captured: each becomes one record with the
// fields a record always had, for one poll() and one read() of the port. The queue counts come
// from the read itself: a read that gave fewer bytes than asked left the driver's queue empty.
TEST_F(PtyCapture, ASmallFrameCostsOnePollAndOneRead) {
    Start();
    const auto* port = dynamic_cast<const PosixSerialPort*>(core.Device(0).Port());
    ASSERT_NE(port, nullptr);
    const std::vector<std::uint8_t> frame = {0x11, 0x03, 0x00, 0x6B, 0x00, 0x03, 0x76, 0x87,
                                             0xFE, 0x01, 0x20, 0x00, 0x7F, 0x10, 0x42, 0x9C};
    constexpr std::size_t kFrames = 40;
    std::uint64_t callsAfterFirst = 0;
    for (std::size_t i = 0; i < kFrames; ++i) {
        ASSERT_TRUE(pty.WriteAll(frame.data(), frame.size()));
        ASSERT_TRUE(WaitForBytes((i + 1) * frame.size())) << i;
        if (i == 0) {
            callsAfterFirst = port->SystemCalls();
        }
    }
    const std::uint64_t calls = port->SystemCalls() - callsAfterFirst;
    const std::lock_guard lock(doc.documentLock);
    ASSERT_EQ(doc.allRecords.size(), kFrames);
    for (const auto& record : doc.allRecords) {
        ASSERT_EQ(record->length, 16u);
        EXPECT_TRUE(std::equal(frame.begin(), frame.end(), record->data.get()));
        EXPECT_EQ(record->eventMask, event::kRxChar);
        EXPECT_EQ(record->inQueue, 16u);  // received and not yet taken as the record was made
        EXPECT_EQ(record->outQueue, 0u);
        EXPECT_EQ(record->comStatFlags, 0u);
        EXPECT_EQ(record->errorMask, 0u);
        EXPECT_EQ(record->modemStatus, 0u);
        EXPECT_TRUE(record->warning.empty());
    }
    EXPECT_LE(calls, 2 * (kFrames - 1));
}

TEST(PosixSerialPort, SecondOpenOfAHeldPortFails) {
    test::PseudoTerminal pty;
    std::string error;
    auto first = PosixSerialPort::Open(pty.SlavePath(), error);
    ASSERT_NE(first, nullptr) << error;
    auto second = PosixSerialPort::Open(pty.SlavePath(), error);
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(error, "in use by another program");
    first.reset();
    EXPECT_NE(PosixSerialPort::Open(pty.SlavePath(), error), nullptr) << error;
}

TEST(PosixSerialPort, PathsThatAreNoSerialPortsAreRefused) {
    std::string error;
    EXPECT_EQ(PosixSerialPort::Open("/dev/does-not-exist", error), nullptr);
    EXPECT_EQ(error, "no such device");
    test::TempDir dir;  // of this test alone: tests of other runs may run beside it
    const auto file = dir / "korvane-not-a-tty";
    std::ofstream(file) << "x";
    EXPECT_EQ(PosixSerialPort::Open(file.string(), error), nullptr);
    EXPECT_EQ(error, "not a serial port (a regular file)");
}

TEST(PosixSerialPort, KeepsTheStateItWasGivenAndRefusesImpossibleStopBits) {
    test::PseudoTerminal pty;
    std::string error;
    auto port = PosixSerialPort::Open(pty.SlavePath(), error);
    ASSERT_NE(port, nullptr) << error;
    PortState state = port->GetState();
    for (const LineSettings line : {LineSettings{14400, 7, 2, 2}, LineSettings{56000, 6, 3, 0},
                                    LineSettings{110, 5, 4, 1}, LineSettings{57600, 8, 0, 0}}) {
        state.line = line;
        ASSERT_TRUE(port->SetState(state));
        EXPECT_EQ(port->GetState().line, line);  // a pty forces 8 bits, but the state is kept
    }
    const PortState kept = port->GetState();
    for (const LineSettings line : {LineSettings{9600, 8, 0, 1}, LineSettings{9600, 5, 0, 2}}) {
        state.line = line;
        EXPECT_FALSE(port->SetState(state));
        EXPECT_EQ(port->GetState(), kept);
    }
}

}  // namespace
}  // namespace korvane

namespace korvane {
namespace {

// An adapter unplugged and plugged in again: the device's stable name (a link, as udev's by-id
// names and socat's links are) points to a new terminal. Capture resumes by itself on it, both
// moments are records, and every byte written after the return is captured.
TEST(PtyResume, UnpluggedAndReturnedDeviceIsCapturedOnBothSidesOfTheGap) {
    test::TempDir dir;
    const auto link = dir / "adapter";
    auto first = std::make_unique<test::PseudoTerminal>();
    std::filesystem::create_symlink(first->SlavePath(), link);
    SystemPortServices services;
    ApplicationCore core(services);
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);
    core.enabled[1] = false;
    core.deviceMap.Set(7, link.string());
    core.portNumber[0] = 7;
    core.Device(0).protocolDetection = false;
    ASSERT_TRUE(core.Device(0).Open(7));
    ASSERT_TRUE(core.Device(0).StartCapture());
    const auto captured = [&] {
        std::string bytes;
        const std::lock_guard lock(doc.documentLock);
        for (const auto& record : doc.allRecords) {
            if (record->data) {
                bytes.append(record->data.get(), record->data.get() + record->length);
            }
        }
        return bytes;
    };
    const auto waitFor = [](const std::function<bool()>& condition) {
        for (int i = 0; i < 2000 && !condition(); ++i) {
            std::this_thread::sleep_for(5ms);
        }
        return condition();
    };
    first->WriteAll("before\r\n", 8);
    ASSERT_TRUE(waitFor([&] { return captured() == "before\r\n"; }));

    first.reset();  // unplugged: the terminal and its node are gone
    ASSERT_TRUE(waitFor([&] { return core.Device(0).WaitingForDevice(); }));
    EXPECT_TRUE(core.Device(0).IsOpen());  // still the channel's capture: Close Ports ends it
    test::PseudoTerminal second;           // plugged in again, under the same name
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.SlavePath(), link);
    ASSERT_TRUE(waitFor([&] { return !core.Device(0).WaitingForDevice(); }));
    ASSERT_TRUE(waitFor([&] { return second.SetUpForCapture(); }));
    second.WriteAll("after\r\n", 7);
    ASSERT_TRUE(waitFor([&] { return captured() == "before\r\nafter\r\n"; })) << captured();
    {
        const std::lock_guard lock(doc.documentLock);
        EXPECT_EQ(
            test::Warnings(doc.allRecords),
            (std::vector<std::string>{"Port lost: device removed", "Port back: " + link.string()}));
    }
    core.StopChannels();
    EXPECT_FALSE(core.Device(0).IsOpen());
}

// A pseudo-terminal that hung up never comes back: its number goes to the next program that asks
// for one, at once. So the capture does not wait for it, and the terminal that later takes the
// number (here this test's, as another program's would) is left alone: its own open is not "in
// use by" a capture that waits.
TEST(PtyResume, AHungUpPseudoTerminalIsNotWaitedForAndItsNumberIsLeftAlone) {
    auto first = std::make_unique<test::PseudoTerminal>();
    const std::string path = first->SlavePath();
    SystemPortServices services;
    ApplicationCore core(services);
    CKorvaneDoc doc(core.applicationLock);
    core.SetCaptureDoc(&doc);
    core.enabled[1] = false;
    core.deviceMap.Set(7, path);
    core.portNumber[0] = 7;
    core.Device(0).protocolDetection = false;
    ASSERT_TRUE(core.Device(0).resumeLostPort);
    ASSERT_TRUE(core.Device(0).Open(7)) << core.Device(0).LastError();
    ASSERT_TRUE(core.Device(0).StartCapture());
    ASSERT_TRUE(test::WaitUntil([&] { return first->SetUpForCapture(); }));

    first.reset();  // hung up: the terminal and its number are free
    ASSERT_TRUE(test::WaitUntil([&] { return core.Device(0).CaptureEnded(); }));
    EXPECT_FALSE(core.Device(0).WaitingForDevice());
    {
        const std::lock_guard lock(doc.documentLock);
        EXPECT_EQ(test::Warnings(doc.allRecords),
                  (std::vector<std::string>{"Port lost: device removed"}));
    }
    // New terminals until one has the number again (the lowest free one is given): each opens.
    std::vector<std::unique_ptr<test::PseudoTerminal>> later;
    for (int i = 0; i < 64 && (later.empty() || later.back()->SlavePath() != path); ++i) {
        later.push_back(std::make_unique<test::PseudoTerminal>());
    }
    for (const auto& terminal : later) {
        std::string error;
        EXPECT_NE(PosixSerialPort::Open(terminal->SlavePath(), error), nullptr)
            << terminal->SlavePath() << ": " << error;
    }
    core.StopChannels();
    EXPECT_FALSE(core.Device(0).IsOpen());
}

// A device that cannot be opened says why in words that help: missing, or held by which program.
TEST(PortDiagnosis, MissingOrHeldDeviceSaysWhyAndByWhom) {
    std::string error;
    EXPECT_EQ(PosixSerialPort::Open("/dev/korvane-no-such-port", error), nullptr);
    EXPECT_EQ(error, "no such device");

    test::PseudoTerminal pty;
    test::TempDir dir;
    test::ChildProcess holder("/usr/bin/flock", {pty.SlavePath(), "sleep", "20"}, dir.path());
    std::unique_ptr<PosixSerialPort> port;
    for (int i = 0; i < 200; ++i) {  // until the holder has its lock
        port = PosixSerialPort::Open(pty.SlavePath(), error);
        if (!port) {
            break;
        }
        port.reset();
        std::this_thread::sleep_for(10ms);
    }
    EXPECT_EQ(port, nullptr);
    EXPECT_EQ(error.rfind("in use by ", 0), 0u) << error;
    EXPECT_NE(error.find("(pid "), std::string::npos) << error;
}

}  // namespace
}  // namespace korvane
