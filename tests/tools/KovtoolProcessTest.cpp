// kovtool capture as a process of its own: signals, a closed output, a full disk, a kill.
#include <grp.h>
#include <gtest/gtest.h>

#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <fstream>
#include <mutex>
#include <thread>
#include <tuple>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "ChildProcess.h"
#include "FakeSysfs.h"
#include "FileImage.h"
#include "PseudoTerminal.h"
#include "RecordedSoFar.h"
#include "Sanitized.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"
#include "ThreadState.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

const std::string kKovtool = KOVTOOL_PROGRAM;

// A sanitizer's shadow memory does not fit under the memory limits that some tests set.
using test::kSanitized;

using test::WaitFor;

// Waits until kovtool has said that it records (its ports are open and capturing) and the
// terminal has the settings the capture gives it: bytes written from then on are captured.
bool CapturesFrom(const test::ChildProcess& kovtool, const test::PseudoTerminal& pty) {
    return WaitFor(
        [&] {
            return kovtool.Stderr().find("recording to") != std::string::npos &&
                   pty.SetUpForCapture();
        },
        20s);
}

// Writes a known pattern (byte i is i % 251, never FF) to a pty master as fast as it is taken,
// until stopped, in writes of up to `piece` bytes; counts what the terminal accepted.
class PatternWriter {
  public:
    explicit PatternWriter(test::PseudoTerminal& pty, std::size_t limit = SIZE_MAX,
                           std::size_t piece = 4096)
        : thread_([this, &pty, limit, piece] {
              // Never blocks: once the capture is killed nobody reads the terminal any more.
              ::fcntl(pty.Master(), F_SETFL, ::fcntl(pty.Master(), F_GETFL) | O_NONBLOCK);
              std::uint8_t chunk[4096];
              while (!stop_ && sent_ < limit) {
                  pollfd p{pty.Master(), POLLOUT, 0};
                  if (::poll(&p, 1, 20) != 1) {
                      continue;
                  }
                  const std::size_t count = std::min({sizeof chunk, piece, limit - sent_.load()});
                  for (std::size_t i = 0; i < count; ++i) {
                      chunk[i] = static_cast<std::uint8_t>((sent_ + i) % 251);
                  }
                  const ssize_t written = ::write(pty.Master(), chunk, count);
                  if (written > 0) {
                      sent_ += static_cast<std::size_t>(written);
                  }
              }
          }) {}
    ~PatternWriter() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) {
            thread_.join();
        }
    }
    [[nodiscard]] std::size_t Sent() const { return sent_; }
    [[nodiscard]] static std::string Expected(std::size_t count) {
        std::string bytes(count, '\0');
        for (std::size_t i = 0; i < count; ++i) {
            bytes[i] = static_cast<char>(i % 251);
        }
        return bytes;
    }

  private:
    std::atomic<bool> stop_{false};
    std::atomic<std::size_t> sent_{0};
    std::thread thread_;
};

// Each way a capture can be ended from outside saves it: Ctrl+C, SIGTERM, a hang-up, and a
// reader of the live rows that goes away (SIGPIPE must not kill the capture).
TEST(KovtoolProcess, InterruptsHangUpAndAClosedOutputSaveTheCapture) {
    struct Case {
        const char* name;
        int signal;  // 0: close standard output instead
    };
    for (const Case& c : {Case{"SIGINT", SIGINT}, Case{"SIGTERM", SIGTERM}, Case{"SIGHUP", SIGHUP},
                          Case{"closed output", 0}}) {
        SCOPED_TRACE(c.name);
        test::TempDir dir;
        const auto file = dir / "x.kov";
        test::ChildProcess::Options options;
        options.pipeOutput = c.signal == 0;
        test::ChildProcess kovtool(kKovtool,
                                   {"capture", "--demo", "--live", "--duration",
                                    c.signal == 0 ? "2" : "30", "-o", file.string()},
                                   dir.path(), options);
        ASSERT_TRUE(kovtool.Started());
        if (c.signal == 0) {
            const std::string rows = kovtool.ReadLines(3);  // as `| head -3`
            EXPECT_EQ(std::count(rows.begin(), rows.end(), '\n'), 3);
            kovtool.CloseOutput();
        }
        if (c.signal != 0) {
            ASSERT_TRUE(WaitFor(
                [&] {
                    std::error_code error;
                    const auto size = std::filesystem::file_size(dir / "x.kov.partial", error);
                    return !error && size > 100;
                },
                10s));
            kovtool.Signal(c.signal);
        }
        const int status = kovtool.Wait(20s);
        EXPECT_EQ(test::DescribeStatus(status), "exit 0") << kovtool.Stderr();
        std::size_t records = 0;
        (void)test::BytesOfCapture(file, &records);
        EXPECT_GT(records, 0u);
        EXPECT_FALSE(std::filesystem::exists(dir / "x.kov.partial"));
    }
}

// Captures a pty fed `sent` bytes in writes of `piece` bytes into a tmpfs of `disk` ("size=16k")
// that fills up, and checks the saved capture.
void SaveAfterAFullDisk(const std::string& disk, std::size_t sent, std::size_t piece) {
    test::TempDir dir;
    const auto full = dir / "full";
    std::filesystem::create_directory(full);
    test::PseudoTerminal pty;
    test::ChildProcess::Options options;
    options.environment = {"XDG_STATE_HOME=" + (dir / "state").string()};
    const std::string fullPath = full.string();
    options.beforeStart = [fullPath, disk] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount("tmpfs", fullPath.c_str(), "tmpfs", 0, disk.c_str()) == 0;
    };
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "-o", (full / "x.kov").string()},
        dir.path(), options);
    ASSERT_TRUE(kovtool.Started());
    ASSERT_TRUE(WaitFor(
        [&] {
            return kovtool.Wait(0ms) != -1 ||
                   kovtool.Stderr().find("recording to") != std::string::npos;
        },
        20s));
    if (kovtool.Wait(0ms) != -1) {
        GTEST_SKIP() << "no private tmpfs here (" << test::DescribeStatus(kovtool.Wait(0ms))
                     << "): needs root";
    }
    ASSERT_TRUE(CapturesFrom(kovtool, pty));
    // Once its capture thread waits on the terminal, everything kovtool reads is the terminal's
    // bytes (FF never among them, so none is doubled).
    ASSERT_TRUE(WaitFor([&] { return test::AnyThreadSleepsInPoll(kovtool.Pid()); }, 20s));
    const auto readBefore = test::BytesRead(kovtool.Pid());
    ASSERT_TRUE(readBefore.has_value());
    const std::size_t kSent = sent;  // far more than the disk holds
    PatternWriter writer(pty, kSent, piece);
    ASSERT_TRUE(WaitFor([&] { return writer.Sent() == kSent; }, 60s));
    // The capture has taken the last bytes from the terminal, and said while capturing that the
    // recording stopped.
    ASSERT_TRUE(WaitFor(
        [&] { return test::BytesRead(kovtool.Pid()).value_or(0) >= *readBefore + kSent; }, 60s));
    EXPECT_TRUE(WaitFor(
        [&] {
            return kovtool.Stderr().find("Recording to disk stopped (cannot write") !=
                   std::string::npos;
        },
        20s))
        << kovtool.Stderr();
    kovtool.Signal(SIGINT);
    const int status = kovtool.Wait(20s);
    const std::string err = kovtool.Stderr();
    EXPECT_EQ(test::DescribeStatus(status), "exit 1") << err;
    const auto fallback = dir / "state" / "Korvane" / "x.kov";
    EXPECT_NE(err.find("saved to " + fallback.string() + " instead"), std::string::npos) << err;
    // Read a record at a time: this process holds no capture's worth, which the children it
    // forks would count as theirs.
    const test::PatternCheck saved = test::CheckPatternCapture(fallback);
    EXPECT_EQ(saved.bytes, kSent);
    EXPECT_EQ(saved.pattern, kSent);
}

// A disk that fills up during the capture: the recording stops, the capture goes on in memory and
// is saved in the user's state directory, which standard error names; exit status 1. Also once
// the records the file held for sure have left memory: the saved capture is what the file held
// for sure, then what memory holds. The full disk is a small tmpfs in a private mount namespace
// of the child, which needs root.
TEST(KovtoolProcess, FullDiskSavesTheWholeCaptureElsewhere) {
    const struct {
        const char* name;
        const char* disk;
        std::size_t sent;
        std::size_t piece;  // bytes per write
    } cases[] = {
        {"full at once", "size=16k", 512 * 1024, 4096},
        {"full after records left memory", "size=8m", 16u << 20, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SaveAfterAFullDisk(c.disk, c.sent, c.piece);
        if (IsSkipped()) {
            return;
        }
    }
}

// kill -9 in the middle of a capture at full speed: what the recording holds is a prefix of
// what was sent, short of it by at most about a second's worth.
TEST(KovtoolProcess, KillNineLosesAtMostAboutASecond) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "-o", (dir / "x.kov").string()},
        dir.path());
    ASSERT_TRUE(kovtool.Started());
    ASSERT_TRUE(CapturesFrom(kovtool, pty)) << kovtool.Stderr();
    PatternWriter writer(pty);
    const auto start = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(2500ms);
    kovtool.Signal(SIGKILL);
    const std::size_t sent = writer.Sent();
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    writer.Stop();
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(10s)), "killed by signal 9");
    ASSERT_GT(sent, 100'000u) << "the capture did not take the bytes";

    test::ChildProcess recover(
        kKovtool,
        {"recover", (dir / "x.kov.partial").string(), "-o", (dir / "recovered.kov").string()},
        dir.path());
    EXPECT_EQ(test::DescribeStatus(recover.Wait(20s)), "exit 0") << recover.Stderr();
    const std::string recovered = test::BytesOfCapture(dir / "recovered.kov");
    ASSERT_LE(recovered.size(), sent);
    EXPECT_TRUE(recovered == PatternWriter::Expected(recovered.size()))
        << "the recovered bytes are not what was sent";
    const double perSecond = static_cast<double>(sent) / seconds;
    EXPECT_LE(static_cast<double>(sent - recovered.size()), perSecond * 1.0 + 64 * 1024)
        << sent << " bytes sent in " << seconds << " s, " << recovered.size() << " recovered";
}

// Memory that runs out while two ports stream is an error, never an abort: under an address
// space of 300 MiB (of which the threads' malloc arenas take about 200 MiB) both channels stop and
// say so, the capture is saved up to where memory ran out (each port's bytes the pattern from its
// first byte on), and the exit status is 1 (the records still on their way into the capture could
// not be stored either, and the abort came from there). The capture rotates at a size it never
// reaches, so that memory holds all of it: a capture into one file lets its records go from
// memory once the file has them, and would run out of memory only where the disk cannot keep up.
TEST(KovtoolProcess, MemoryRunningOutIsAnErrorWithTheCaptureSaved) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    test::TempDir dir;
    test::PseudoTerminal first;
    test::PseudoTerminal second;
    test::ChildProcess::Options options;
    options.beforeStart = [] {
        const rlimit limit{300u << 20, 300u << 20};
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    };
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "4", "--device", "3=" + first.SlavePath(),
         "--device", "4=" + second.SlavePath(), "--line", "115200,8,N,1", "--no-detect",
         "--rotate-size", "100000", "-o", (dir / "x.kov").string()},
        dir.path(), options);
    ASSERT_TRUE(CapturesFrom(kovtool, first)) << kovtool.Stderr();
    ASSERT_TRUE(WaitFor([&] { return second.SetUpForCapture(); }, 20s));
    PatternWriter toFirst(first);
    PatternWriter toSecond(second);
    EXPECT_TRUE(WaitFor([&] { return kovtool.Wait(0ms) != -1; }, 180s)) << kovtool.Stderr();
    toFirst.Stop();
    toSecond.Stop();
    const std::string err = kovtool.Stderr();
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 1") << err;
    for (const std::string& said : {std::string("Capture stopped on channel 1 (COM3, "),
                                    std::string("Capture stopped on channel 2 (COM4, "),
                                    std::string("out of memory. What was captured is kept."),
                                    std::string("every port is gone"),
                                    " records saved to " + (dir / "x-00001.kov").string() + "\n"}) {
        EXPECT_NE(err.find(said), std::string::npos) << said << "\n" << err;
    }
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    ASSERT_NO_THROW(CaptureFile::Open(dir / "x-00001.kov", doc, lines));
    std::string bytes[2];
    for (const auto& record : doc.allRecords) {
        ASSERT_TRUE(record->port == 3 || record->port == 4) << record->port;
        if (record->data) {
            bytes[record->port - 3].append(record->data.get(), record->data.get() + record->length);
        }
    }
    for (const std::string& port : bytes) {
        EXPECT_GT(port.size(), 1u << 20);
        EXPECT_TRUE(port == PatternWriter::Expected(port.size()));
    }
}

// An adapter unplugged and plugged in again while kovtool captures: its stable name (a link, as
// socat's and udev's are) points to a new terminal. Capture resumes by itself; both moments are
// records, and every byte written after the return is captured.
TEST(KovtoolProcess, UnpluggedAndReturnedAdapterIsCapturedOnBothSidesOfTheGap) {
    test::TempDir dir;
    const auto link = dir / "adapter";
    auto first = std::make_unique<test::PseudoTerminal>();
    std::filesystem::create_symlink(first->SlavePath(), link);
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + link.string(), "--line",
         "57600,8,N,1", "--no-detect", "-o", (dir / "x.kov").string()},
        dir.path());
    const auto said = [&](const std::string& text) {
        return WaitFor([&] { return kovtool.Stderr().find(text) != std::string::npos; }, 10s);
    };
    const auto recorded = [&](const std::string& bytes) {
        return WaitFor(
            [&] { return test::RecordedSoFar(dir / "x.kov.partial", dir / "so-far.kov") == bytes; },
            20s);
    };
    ASSERT_TRUE(CapturesFrom(kovtool, *first)) << kovtool.Stderr();
    first->WriteAll("before\r\n", 8);
    ASSERT_TRUE(recorded("before\r\n"));
    first.reset();  // unplugged
    ASSERT_TRUE(said("Port lost on channel 1 (COM3, " + link.string() +
                     "): device removed. Waiting for the device to come back."))
        << kovtool.Stderr();
    test::PseudoTerminal second;  // plugged in again under the same name
    std::filesystem::remove(link);
    std::filesystem::create_symlink(second.SlavePath(), link);
    ASSERT_TRUE(said("Port back on channel 1 (COM3, " + link.string() + "): capturing again."))
        << kovtool.Stderr();
    ASSERT_TRUE(WaitFor([&] { return second.SetUpForCapture(); }, 20s));
    second.WriteAll("after\r\n", 7);
    ASSERT_TRUE(recorded("before\r\nafter\r\n"));
    kovtool.Signal(SIGINT);
    ASSERT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    EXPECT_EQ(test::BytesOfCapture(dir / "x.kov"), "before\r\nafter\r\n");
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    CaptureFile::Open(dir / "x.kov", doc, lines);
    EXPECT_EQ(
        test::Warnings(doc.allRecords),
        (std::vector<std::string>{"Port lost: device removed", "Port back: " + link.string()}));
}

// A record of a megabyte shown in binary and ASCII modes needs memory in proportion to its
// length: the dump runs with its address space limited to 512 MiB (cutting that copied the rest
// of the record at every cut needed 32 GB in binary mode and far more in ASCII mode).
TEST(KovtoolProcess, LongRecordsBecomeRowsInLinearMemory) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    test::TempDir dir;
    const std::string lines(1 << 20, '\n');
    std::string bytes(1 << 20, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 100) {
        bytes[i] = '\r';
    }
    // The record joins onto the row "a". Binary: 2^20 + 1 bytes in rows of 16. ASCII, line ends
    // only: "a" and the first pair, then pairs, the last pair closing the row: 2^19 rows. ASCII,
    // a CR every 100 bytes: "a\r", 10,485 lines of 99 x and a CR, then 75 x cut at 48.
    for (const auto& [mode, data, rows] :
         {std::tuple{"binary", bytes, 1 + (1 << 20) / 16}, std::tuple{"ascii", lines, 1 << 19},
          std::tuple{"ascii", bytes, 1 + 10485 + 2}}) {
        SCOPED_TRACE(mode);
        test::FileImage image;
        image.DefaultHeader().U16(2).ClassEntry(6).Body6(1, "a", 0);
        image.HexBytes("01 80").Body6(1, data, 1);
        test::WriteFile(dir / "long.kov", image.bytes());
        test::ChildProcess::Options options;
        options.beforeStart = [] {
            const rlimit limit{512u << 20, 512u << 20};
            return ::setrlimit(RLIMIT_AS, &limit) == 0;
        };
        test::ChildProcess dump(kKovtool, {"dump", "--mode", mode, (dir / "long.kov").string()},
                                dir.path(), options);
        EXPECT_EQ(test::DescribeStatus(dump.Wait(60s)), "exit 0") << dump.Stderr();
        const std::string out = dump.Stdout();
        EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), rows);
    }
}

// One record of 16 MiB shown in binary mode with a bloc length of 1 is 16 Mi rows: dump prints
// each row as it is cut, with its address space limited to 256 MiB and a few megabytes resident
// beyond the record itself (holding every row cut from it took gigabytes and ended in an abort).
TEST(KovtoolProcess, OneHugeRecordIsDumpedRowByRow) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    test::TempDir dir;
    std::string bytes(16u << 20, 'x');
    for (std::size_t i = 0; i < bytes.size(); i += 1u << 20) {
        bytes[i] = '~';
    }
    // The record joins onto the row "a"; the rows matching 7E are its 16 tildes, one byte each,
    // at the time of the record joined in.
    test::FileImage image;
    image.DefaultHeader().U16(2).ClassEntry(6).Body6(1, "a", 0);
    image.HexBytes("01 80").Body6(1, bytes, 1'000'000);
    test::WriteFile(dir / "huge.kov", image.bytes());
    test::ChildProcess::Options options;
    options.beforeStart = [] {
        const rlimit limit{256u << 20, 256u << 20};
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    };
    test::ChildProcess dump(kKovtool,
                            {"dump", "--mode", "binary", "--binary-bloc", "1", "--match-hex", "7E",
                             (dir / "huge.kov").string()},
                            dir.path(), options);
    EXPECT_EQ(test::DescribeStatus(dump.Wait(120s)), "exit 0") << dump.Stderr();
    std::string expected;
    for (int i = 0; i < 16; ++i) {
        expected +=
            "1\t (0001)  EV_RXCHAR |\t (   0) \tcdbr|cdrxyet 0 0 \t7E \t~\tSBB\t 0.001000000\n";
    }
    EXPECT_EQ(dump.Stdout(), expected);
    EXPECT_LE(dump.MaxResidentKiB(), 96 * 1024);

    // Cut into frames by silence, the two records would be one frame (no gap between them), cut
    // every 64 KiB so that an exported packet stays within what Wireshark reads: a byte's time is
    // worked out when it is needed, never kept per byte (8 bytes each took 256 MiB).
    test::ChildProcess stats(kKovtool,
                             {"stats", "--protocol", "silence", (dir / "huge.kov").string()},
                             dir.path(), options);
    EXPECT_EQ(test::DescribeStatus(stats.Wait(120s)), "exit 0") << stats.Stderr();
    EXPECT_NE(stats.Stdout().find("\nCOM1\t16777217\t257\t"), std::string::npos) << stats.Stdout();
    EXPECT_LE(stats.MaxResidentKiB(), 96 * 1024);
}

// A crafted record of 64 MiB, the Modbus request 01 03 00 00 00 01 84 0A over and over (8 Mi
// frames, each a line too, as 0A ends it): frames, stats and their protocols take the record and
// a bounded number of frames, never the frames of the whole record at once (which took 4.5 GB for
// Modbus RTU, 2.9 GB for lines, three times the record for silence), and its CSV row is not
// copied whole on its way out (858 MB). The address space is limited to 512 MiB.
TEST(KovtoolProcess, AHugeRecordIsCutIntoFramesInMemoryOfItsOwnSize) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    test::TempDir dir;
    std::string bytes;
    bytes.reserve(64u << 20);
    const std::string request("\x01\x03\x00\x00\x00\x01\x84\x0A", 8);
    while (bytes.size() < (64u << 20)) {
        bytes += request;
    }
    test::FileImage image;
    image.DefaultHeader().U16(1).ClassEntry(6).Body6(1, bytes, 1'000'000);
    bytes = {};
    test::WriteFile(dir / "huge.kov", image.bytes());
    image = {};
    const std::string huge = (dir / "huge.kov").string();
    test::ChildProcess::Options options;
    options.beforeStart = [] {
        const rlimit limit{512u << 20, 512u << 20};
        return ::setrlimit(RLIMIT_AS, &limit) == 0;
    };
    // The frames' tools hold the record and a little more; a CSV row of it is its cells, written
    // one after the other (the Hexa cell three times the record's length), never the row's line.
    constexpr long kFramesKiB = (2 * 64 + 32) * 1024;
    constexpr long kCsvKiB = 7 * 64 * 1024;
    const struct {
        std::vector<std::string> args;
        std::string expected;  // in standard output
        long mostKiB;
    } runs[] = {
        {{"stats", "--protocol", "modbus-rtu", huge},
         "1\tRead Holding Registers\t8388608\t0\t0\t0\t8388607\t0\t",
         kFramesKiB},
        {{"stats", "--protocol", "lines", huge}, "\nCOM1\t67108864\t8388608\t", kFramesKiB},
        {{"frames", "--protocol", "silence", huge},
         "\t65536\t01 03 00 00 00 01 84 0A 01 ",
         kFramesKiB},
        {{"export", "--format", "csv", huge, "-o", (dir / "huge.csv").string()}, "", kCsvKiB},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::PrintToString(run.args));
        test::ChildProcess tool(kKovtool, run.args, dir.path(), options);
        EXPECT_EQ(test::DescribeStatus(tool.Wait(120s)), "exit 0") << tool.Stderr();
        EXPECT_NE(tool.Stdout().find(run.expected), std::string::npos)
            << tool.Stdout().substr(0, 400);
        EXPECT_LE(tool.MaxResidentKiB(), run.mostKiB);
    }
    // The row is whole: the header, then the record's 64 MiB as 192 MiB of Hexa cell and 64 MiB
    // of Text cell, among the rest.
    EXPECT_GT(std::filesystem::file_size(dir / "huge.csv"), (64u << 20) * 4);
}

// dump, info and convert go through a capture a record at a time: 400,000 records (about 150 MB
// as a capture in memory) are dumped in every mode, described and converted with at most 64 MB
// resident.
TEST(KovtoolProcess, ToolsStreamLargeCapturesInBoundedMemory) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    constexpr int kRecords = 400'000;
    test::TempDir dir;
    {
        // Gone before the tools start: a child's peak counts what this process held at the fork.
        test::FileImage image;
        image.DefaultHeader().HexBytes("FF FF").U32(kRecords).ClassEntry(6);
        for (int i = 0; i < kRecords; ++i) {
            if (i > 0) {
                image.HexBytes("01 80");
            }
            image.Body6(1 + i % 2, "0123456789ABCDE\n", i);
        }
        test::WriteFile(dir / "large.kov", image.bytes());
    }
    const std::string large = (dir / "large.kov").string();
    const struct {
        std::vector<std::string> args;
        std::size_t lines;  // on standard output
    } runs[] = {
        {{"dump", large}, kRecords},
        {{"dump", "--mode", "ascii", large}, kRecords},
        {{"dump", "--mode", "binary", large}, kRecords},
        {{"info", large}, 8},
        // The records all bear about one time: the frames of the two ports cannot wait for each
        // other's until the end.
        {{"frames", "--protocol", "lines", large}, kRecords},
        {{"stats", "--protocol", "lines", large}, 3},  // no Modbus table: the ports' counts
        {{"convert", large, (dir / "copy.kov").string()}, 0},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(testing::PrintToString(run.args));
        test::ChildProcess tool(kKovtool, run.args, dir.path());
        EXPECT_EQ(test::DescribeStatus(tool.Wait(120s)), "exit 0") << tool.Stderr();
        const std::string out = tool.Stdout();
        EXPECT_EQ(static_cast<std::size_t>(std::count(out.begin(), out.end(), '\n')), run.lines);
        EXPECT_LE(tool.MaxResidentKiB(), 64 * 1024);
    }
    EXPECT_EQ(test::ReadFile(dir / "copy.kov"), test::ReadFile(dir / "large.kov"));
}

// The most memory a running process has had resident since it started its program (VmHWM):
// unlike a child's ru_maxrss, not what the test process held when it forked.
long PeakResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// What a running process has resident now (VmRSS).
long ResidentKiB(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmRSS:", 0) == 0) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

// A capture into one file keeps in memory only the records its file does not hold for sure yet:
// a pty fed in 16-byte writes as fast as it takes them, for hundreds of thousands of records
// (about 50 MB as a capture in memory), stays within a few megabytes, its resident size sampled
// every 10 ms while it runs; the saved file holds every byte sent, in order.
TEST(KovtoolProcess, CaptureIntoOneFileRunsInBoundedMemory) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    constexpr std::size_t kSent = 64u << 20;
    test::TempDir dir;
    test::PseudoTerminal pty;
    const auto file = dir / "x.kov";
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "-o", file.string()},
        dir.path());
    ASSERT_TRUE(CapturesFrom(kovtool, pty)) << kovtool.Stderr();
    ASSERT_TRUE(WaitFor([&] { return test::AnyThreadSleepsInPoll(kovtool.Pid()); }, 20s));
    const auto readBefore = test::BytesRead(kovtool.Pid());
    ASSERT_TRUE(readBefore.has_value());
    PatternWriter writer(pty, kSent, 16);
    long most = 0;
    std::size_t samples = 0;
    // Sampled until the capture has read the last byte sent.
    EXPECT_TRUE(WaitFor(
        [&] {
            most = std::max(most, ResidentKiB(kovtool.Pid()));
            ++samples;
            return test::BytesRead(kovtool.Pid()).value_or(0) >= *readBefore + kSent;
        },
        180s));
    kovtool.Signal(SIGINT);
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(60s)), "exit 0") << kovtool.Stderr();
    // Read a record at a time: this process holds no capture's worth, which the children it
    // forks would count as theirs.
    const test::PatternCheck saved = test::CheckPatternCapture(file);
    const std::size_t records = saved.records;
    EXPECT_EQ(saved.bytes, kSent);
    EXPECT_EQ(saved.pattern, kSent);
    EXPECT_GT(records, 300'000u);
    EXPECT_GT(samples, 10u);
    EXPECT_LE(most, 32 * 1024) << records << " records";
}

// Whether `kovtool capture -o -` has said it streams and set up its port, within 20 s.
bool Streaming(test::ChildProcess& kovtool, test::PseudoTerminal& pty) {
    return WaitFor(
        [&] {
            return kovtool.Stderr().find("streaming") != std::string::npos && pty.SetUpForCapture();
        },
        20s);
}

// A capture streamed to standard output keeps no record it has written: 48 MB through a port
// stream out, in either form, with the memory of a few megabytes.
TEST(KovtoolProcess, StreamToStandardOutputRunsInBoundedMemory) {
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    constexpr std::size_t kBytes = 48u << 20;
    for (const char* format : {"kov", "pcapng"}) {
        SCOPED_TRACE(format);
        test::TempDir dir;
        test::PseudoTerminal pty;
        test::ChildProcess kovtool(
            kKovtool,
            {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
             "--line", "115200,8,N,1", "--no-detect", "--format", format, "-o", "-"},
            dir.path());
        ASSERT_TRUE(Streaming(kovtool, pty)) << kovtool.Stderr();
        const std::string chunk(64 * 1024, 'x');
        for (std::size_t sent = 0; sent < kBytes; sent += chunk.size()) {
            ASSERT_TRUE(pty.WriteAll(chunk.data(), chunk.size()));
        }
        // Every byte sent is in the stream (which adds headers of its own).
        const auto streamed = dir / "child-stdout.txt";
        EXPECT_TRUE(WaitFor([&] { return std::filesystem::file_size(streamed) >= kBytes; }, 60s))
            << std::filesystem::file_size(streamed);
        const long peak = PeakResidentKiB(kovtool.Pid());
        EXPECT_GT(peak, 0);
        EXPECT_LE(peak, 24 * 1024);
        kovtool.Signal(SIGINT);
        EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    }
}

// A stream whose reader goes away while the line is silent ends cleanly without waiting for a
// byte to write, in either form.
TEST(KovtoolProcess, StreamEndsWhenItsReaderGoesAwayOnASilentLine) {
    for (const char* format : {"kov", "pcapng"}) {
        SCOPED_TRACE(format);
        test::TempDir dir;
        test::PseudoTerminal pty;
        test::ChildOptions piped;
        piped.pipeOutput = true;
        test::ChildProcess kovtool(
            kKovtool,
            {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
             "--no-detect", "--format", format, "-o", "-"},
            dir.path(), piped);
        ASSERT_TRUE(Streaming(kovtool, pty)) << kovtool.Stderr();
        kovtool.CloseOutput();
        EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
        EXPECT_NE(kovtool.Stderr().find("standard output is closed; the capture ends"),
                  std::string::npos)
            << kovtool.Stderr();
    }
}

// A stream whose reader stays but stops reading (a stalled viewer or ssh connection) never makes
// kovtool unkillable: with the pipe full, an interrupt still ends it at once, saying that the
// last bytes never reached the reader (and live rows beside a file, with the file saved); and the
// capture meanwhile holds a bounded amount for the reader, ending by itself beyond it.
TEST(KovtoolProcess, StreamWhoseReaderStopsReadingStillEndsAtAnInterruptAndInBoundedMemory) {
    for (const char* format : {"kov", "pcapng"}) {
        SCOPED_TRACE(format);
        test::TempDir dir;
        test::PseudoTerminal pty;
        test::ChildOptions piped;
        piped.pipeOutput = true;
        test::ChildProcess kovtool(
            kKovtool,
            {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
             "--line", "115200,8,N,1", "--no-detect", "--format", format, "-o", "-"},
            dir.path(), piped);
        ASSERT_TRUE(Streaming(kovtool, pty)) << kovtool.Stderr();
        PatternWriter writer(pty);
        // The test never reads: the pipe fills (up to the room a write found last).
        ASSERT_TRUE(WaitFor([&] { return kovtool.OutputWaiting() >= 48 * 1024; }, 20s))
            << kovtool.OutputWaiting();
        const std::size_t sent = writer.Sent();
        EXPECT_TRUE(WaitFor([&] { return writer.Sent() > sent + 256 * 1024; }, 20s))
            << "the capture goes on while the reader reads nothing";
        kovtool.Signal(SIGINT);
        EXPECT_EQ(test::DescribeStatus(kovtool.Wait(5s)), "exit 1") << kovtool.Stderr();
        EXPECT_NE(kovtool.Stderr().find("kovtool capture: cannot write to standard output: its "
                                        "reader has stopped reading, and the last "),
                  std::string::npos)
            << kovtool.Stderr();
    }
    // The same for the live rows of a capture into a file, which is saved.
    {
        test::TempDir dir;
        test::PseudoTerminal pty;
        test::ChildOptions piped;
        piped.pipeOutput = true;
        const auto file = dir / "x.kov";
        test::ChildProcess kovtool(
            kKovtool,
            {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
             "--line", "115200,8,N,1", "--no-detect", "--live", "-o", file.string()},
            dir.path(), piped);
        ASSERT_TRUE(CapturesFrom(kovtool, pty)) << kovtool.Stderr();
        PatternWriter writer(pty);
        ASSERT_TRUE(WaitFor([&] { return kovtool.OutputWaiting() >= 48 * 1024; }, 20s))
            << kovtool.OutputWaiting();
        const std::size_t sent = writer.Sent();
        EXPECT_TRUE(WaitFor([&] { return writer.Sent() > sent + 256 * 1024; }, 20s));
        kovtool.Signal(SIGINT);
        EXPECT_EQ(test::DescribeStatus(kovtool.Wait(5s)), "exit 0") << kovtool.Stderr();
        writer.Stop();
        std::size_t records = 0;
        (void)test::BytesOfCapture(file, &records);
        EXPECT_GT(records, 0u);
        EXPECT_FALSE(std::filesystem::exists(dir / "x.kov.partial"));
    }
    if (kSanitized) {
        return;  // memory limits do not apply to a sanitized build
    }
    test::TempDir dir;
    test::PseudoTerminal pty;
    test::ChildOptions piped;
    piped.pipeOutput = true;
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "-o", "-"},
        dir.path(), piped);
    ASSERT_TRUE(Streaming(kovtool, pty)) << kovtool.Stderr();
    PatternWriter writer(pty);
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(120s)), "exit 1") << kovtool.Stderr();
    EXPECT_NE(kovtool.Stderr().find("kovtool capture: cannot write to standard output: its reader "
                                    "has stopped reading (64 MiB of the stream wait for it); the "
                                    "capture ends\n"),
              std::string::npos)
        << kovtool.Stderr();
    EXPECT_GE(writer.Sent(), std::size_t{32} << 20);  // the stream adds its own bytes
    EXPECT_LE(kovtool.MaxResidentKiB(), 160 * 1024);
}

// A current file converts to the same bytes: written into standard output by its names, never
// replacing what stands there.
TEST(KovtoolProcess, ConvertWritesIntoStandardOutput) {
    test::TempDir dir;
    test::FileImage image;
    image.DefaultHeader().HexBytes("01 00").ClassEntry(6).Body6(1, "AB", 7);
    test::WriteFile(dir / "in.kov", image.bytes());
    for (const char* target : {"-", "/dev/stdout", "/dev/fd/1"}) {
        SCOPED_TRACE(target);
        test::ChildProcess convert(kKovtool, {"convert", (dir / "in.kov").string(), target},
                                   dir.path());
        EXPECT_EQ(test::DescribeStatus(convert.Wait(10s)), "exit 0") << convert.Stderr();
        const std::string out = convert.Stdout();
        EXPECT_EQ(std::vector<std::uint8_t>(out.begin(), out.end()), image.bytes());
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "-"));
}

// Reading never waits for a FIFO and never holds a file's size in memory: `info` on a FIFO ends
// at once, and on a sparse file of 2 GiB of zeros (an empty capture of version 0) it runs with
// its data limited to 256 MiB.
TEST(KovtoolProcess, FifoIsRefusedAtOnceAndAHugeFileReadsInLittleMemory) {
    test::TempDir dir;
    ASSERT_EQ(::mkfifo((dir / "fifo.kov").c_str(), 0600), 0);
    test::ChildProcess fifo(kKovtool, {"info", (dir / "fifo.kov").string()}, dir.path());
    EXPECT_EQ(test::DescribeStatus(fifo.Wait(5s)), "exit 1");
    EXPECT_NE(fifo.Stderr().find("not a regular file"), std::string::npos) << fifo.Stderr();

    { std::ofstream sparse(dir / "sparse.kov", std::ios::binary); }
    if (kSanitized) {
        GTEST_SKIP() << "memory limits do not apply to a sanitized build";
    }
    std::filesystem::resize_file(dir / "sparse.kov", 2ULL << 30);
    test::ChildProcess::Options options;
    options.beforeStart = [] {
        const rlimit limit{256u << 20, 256u << 20};
        return ::setrlimit(RLIMIT_DATA, &limit) == 0;
    };
    test::ChildProcess info(kKovtool, {"info", (dir / "sparse.kov").string()}, dir.path(), options);
    EXPECT_EQ(test::DescribeStatus(info.Wait(30s)), "exit 0") << info.Stderr();
    EXPECT_NE(info.Stdout().find("records: 0\n"), std::string::npos) << info.Stdout();
}

// A second interrupt while the capture is being saved does not kill the program: the exit status
// says the capture was saved.
TEST(KovtoolProcess, TwoInterruptsInARowStillEndWithTheCaptureSaved) {
    test::TempDir dir;
    test::ChildProcess kovtool(
        kKovtool, {"capture", "--demo", "--duration", "30", "-o", (dir / "x.kov").string()},
        dir.path());
    // Capturing, with records on disk: the save has something to do.
    ASSERT_TRUE(WaitFor(
        [&] { return !test::RecordedSoFar(dir / "x.kov.partial", dir / "so-far.kov").empty(); },
        20s))
        << kovtool.Stderr();
    kovtool.Signal(SIGINT);
    kovtool.Signal(SIGINT);
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    EXPECT_TRUE(std::filesystem::exists(dir / "x.kov"));
}

// Interrupts that keep coming while kovtool ends after its capture (a user's second Ctrl+C, a
// supervisor's SIGTERM as the last port goes) never turn a saved capture into a killed program.
TEST(KovtoolProcess, InterruptsWhileTheProgramEndsLeaveItsStatus) {
    for (int run = 0; run < 3; ++run) {
        SCOPED_TRACE(run);
        test::TempDir dir;
        test::ChildProcess kovtool(
            kKovtool, {"capture", "--demo", "--duration", "30", "-o", (dir / "x.kov").string()},
            dir.path());
        ASSERT_TRUE(WaitFor(
            [&] { return !test::RecordedSoFar(dir / "x.kov.partial", dir / "so-far.kov").empty(); },
            20s))
            << kovtool.Stderr();
        int status = -1;
        const auto until = std::chrono::steady_clock::now() + 20s;
        for (int sent = 0; status == -1 && std::chrono::steady_clock::now() < until; ++sent) {
            kovtool.Signal(sent % 2 == 0 ? SIGINT : SIGTERM);
            status = kovtool.Wait(0ms);
        }
        EXPECT_EQ(test::DescribeStatus(status), "exit 0") << kovtool.Stderr();
        EXPECT_TRUE(std::filesystem::exists(dir / "x.kov"));
    }
}

// A user outside a serial port's group cannot open it: kovtool says which command lets the user
// in. Run as another user (setpriv), with a pseudo-terminal that the sysfs kovtool sees (a tree
// of the test's own over /sys/dev/char, in a private mount namespace) calls a USB adapter's;
// which needs root; skipped otherwise.
TEST(KovtoolProcess, UserOutsideTheDevicesGroupIsToldTheCommandThatFixesIt) {
    if (::geteuid() != 0 || !std::filesystem::exists("/usr/bin/setpriv")) {
        GTEST_SKIP() << "needs root and setpriv to run as another user";
    }
    const group* dialout = ::getgrnam("dialout");
    if (dialout == nullptr) {
        GTEST_SKIP() << "no dialout group on this machine";
    }
    test::TempDir dir;
    test::PseudoTerminal pty;
    // The device as serial devices are: root's, group dialout, 0660, and a USB adapter's
    // terminal by its number.
    ASSERT_EQ(::chown(pty.SlavePath().c_str(), 0, dialout->gr_gid), 0);
    ASSERT_EQ(::chmod(pty.SlavePath().c_str(), 0660), 0);
    test::FakeSysfs sys(dir / "sys");
    sys.Number(pty.SlavePath(), sys.AddUsbTerminal("1-1", "ttyUSB9", "0403", "6001", "A9XK3L2Q"));
    const auto numbers = (sys.Root() / "dev" / "char").string();
    test::ChildProcess::Options options;
    options.beforeStart = [numbers] {
        return ::unshare(CLONE_NEWNS) == 0 &&
               ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
               ::mount(numbers.c_str(), "/sys/dev/char", nullptr, MS_BIND, nullptr) == 0;
    };
    // A copy of kovtool and a place for the output that the other user may reach.
    ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);
    const auto program = dir / "kovtool";
    std::filesystem::copy_file(kKovtool, program);
    ASSERT_EQ(::chmod(program.c_str(), 0755), 0);
    test::ChildProcess kovtool(
        "/usr/bin/setpriv",
        {"--reuid=65534", "--regid=65534", "--clear-groups", program.string(), "capture", "--port1",
         "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--no-detect", "--duration", "1",
         "-o", (dir / "x.kov").string()},
        dir.path(), options);
    ASSERT_TRUE(kovtool.Started());
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(std::chrono::seconds(20))), "exit 1");
    const std::string err = kovtool.Stderr();
    EXPECT_NE(err.find("cannot open channel 1 (COM3, " + pty.SlavePath() +
                       "): permission denied: add the user to the dialout group: sudo usermod "
                       "-aG dialout $USER, then log in again"),
              std::string::npos)
        << err;
}

}  // namespace
}  // namespace korvane
