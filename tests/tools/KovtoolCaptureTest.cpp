#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "FileImage.h"
#include "KovtoolRun.h"
#include "PseudoTerminal.h"
#include "RecordedSoFar.h"
#include "StoredLineSettings.h"
#include "ThreadState.h"

namespace korvane {
namespace {

using Result = test::KovtoolResult;

Result Kovtool(const std::vector<std::string>& args) {
    return test::RunKovtool(args);
}

// Feeds a capture that kovtool runs on the thread that makes this object, then ends it as Ctrl+C
// would: once the terminal is set up for the capture, `feed` writes to it; once `captured` holds,
// the capture is interrupted. Without that within twenty seconds the capture is left to end by
// its duration.
class FeedThenInterrupt {
  public:
    // The thread's id is taken here, so the object must be made on the thread that goes on to run
    // the capture. The terminal is kept by reference and has to outlive the object; the two
    // functions are moved into the new thread, but what they refer to must also last until the
    // destructor is done.
    FeedThenInterrupt(const test::PseudoTerminal& pty, std::function<void()> feed,
                      std::function<bool()> captured)
        : capture_(::pthread_self()),
          thread_([this, &pty, feed = std::move(feed), captured = std::move(captured)] {
              // A capture that fails before it sets up the terminal never makes this true. The
              // thread then gives up without writing, which lets the destructor return.
              if (!test::WaitUntil([&] { return pty.SetUpForCapture(); })) {
                  return;
              }
              feed();
              // Looks again and again until the recording is complete, so the signal cannot cut
              // off bytes that are still on their way.
              if (test::WaitUntil(captured)) {
                  ::pthread_kill(capture_, SIGINT);
              }
          }) {}
    // Waits for the thread, whose functions use variables of the test; a std::thread destroyed
    // while still joinable would end the program.
    ~FeedThenInterrupt() { thread_.join(); }
    FeedThenInterrupt(const FeedThenInterrupt&) = delete;
    FeedThenInterrupt& operator=(const FeedThenInterrupt&) = delete;

  private:
    // Declared before the thread, since members are initialised in this order and the thread reads
    // this one.
    pthread_t capture_;
    std::thread thread_;
};

TEST(KovtoolCapture, CaptureFromAPtyIsByteExact) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    const std::string file = (dir / "pty.kov").string();
    std::string sent;
    // The FF byte is one that a terminal marking line errors hands over doubled, and CR LF would
    // be altered by newline translation, so both show whether the capture undoes or avoids such
    // changes. In all 26,890 bytes are sent.
    for (int i = 0; i < 2000; ++i) {
        sent += "line " + std::to_string(i) + " \xFF\x01\r\n";
    }
    // Lives outside the block below, because the end of that block joins the writer and the result
    // is needed after it.
    std::optional<Result> r;
    {
        // RecordedSoFar gives an empty string while the partial file cannot be read, which never
        // equals what was sent, so a look that comes too early just leads to another.
        FeedThenInterrupt writer(
            pty, [&] { pty.WriteAll(sent.data(), sent.size()); },
            [&] { return test::RecordedSoFar(file + ".partial", dir / "so-far.kov") == sent; });
        // Port 0 leaves Channel 2 out. The duration is a backstop: if the interrupt never comes,
        // the capture still ends after 30 seconds.
        r = Kovtool({"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
                     "--line", "57600,8,N,1", "--no-detect", "--duration", "30", "-o", file});
    }
    // An interrupted capture counts as a success: the file is completed and the status is 0.
    ASSERT_EQ(r->status, 0) << r->err;

    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    CaptureFile::Open(file, doc, lines);
    // Channel 1 has index 0 here. The settings are stored as codes: parity N is 0 and one stop bit
    // is 0.
    EXPECT_EQ(lines.GetLineSettings(0), (LineSettings{57600, 8, 0, 0}));
    std::string captured;
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->port, 3);
        // A record can report an event without carrying bytes, and then has no data to append.
        if (record->data) {
            captured.append(record->data.get(), record->data.get() + record->length);
        }
    }
    // Compares the contents across record borders, as the way the bytes are split into records
    // depends on the timing of the reads.
    EXPECT_EQ(captured, sent);
}

// Bytes with FF 00 in them, as a line error's mark looks, FF FF as a doubled FF, and a break's
// FF 00 00.
std::string LookingLikeMarks(std::size_t size) {
    std::string bytes;
    for (std::size_t i = 0; bytes.size() < size; ++i) {
        bytes += std::string("\xFF\x00", 2) + static_cast<char>('A' + i % 26) + "\xFF\xFF" +
                 std::string("\xFF\x00\x00", 3) + std::to_string(i) + "\r\n";
    }
    bytes.resize(size);
    return bytes;
}

// What a terminal had queued before the capture opened it (more than one read of a terminal
// gives, and received without marks) is plain data however it looks, so it makes no line error
// and no detection step, and the file's header keeps the settings asked for. What is written
// just before the capture is interrupted is in the file too.
TEST(KovtoolCapture, BytesQueuedBeforeTheOpenAndJustBeforeTheStopAreAllCaptured) {
    for (const bool detect : {false, true}) {
        SCOPED_TRACE(detect ? "with detection" : "without detection");
        test::TempDir dir;
        test::PseudoTerminal pty;
        const std::string file = (dir / "q.kov").string();
        ASSERT_TRUE(pty.MakeRaw());
        // Everything the terminal takes before the capture opens it.
        const std::string pattern = LookingLikeMarks(1024 * 1024);
        const std::size_t queued = pty.WriteUntilFull(pattern.data(), pattern.size());
        ASSERT_GT(queued, 2u * 4096);
        const std::string sent = pattern.substr(0, queued + 100 * 1024);

        std::vector<std::string> args = {"capture", "--port1", "3", "--port2", "0"};
        args.insert(args.end(), {"--device", "3=" + pty.SlavePath(), "--line", "57600,8,N,1"});
        args.insert(args.end(), {"--duration", "30", "-o", file});
        if (!detect) {
            args.push_back("--no-detect");
        }
        std::optional<Result> r;
        {
            FeedThenInterrupt writer(
                pty, [&] { pty.WriteAll(sent.data() + queued, sent.size() - queued); },
                [] { return true; });
            r = Kovtool(args);
        }
        ASSERT_EQ(r->status, 0) << r->err;

        std::mutex lock;
        CKorvaneDoc doc(lock);
        StoredLineSettings lines;
        CaptureFile::Open(file, doc, lines);
        EXPECT_EQ(lines.GetLineSettings(0), (LineSettings{57600, 8, 0, 0}));
        std::string captured;
        for (const auto& record : doc.allRecords) {
            EXPECT_EQ(record->errorMask, 0u);
            EXPECT_EQ(record->warning, "");
            if (record->data) {
                captured.append(record->data.get(), record->data.get() + record->length);
            }
        }
        EXPECT_EQ(captured.size(), sent.size());
        EXPECT_TRUE(captured == sent);
    }
}

TEST(KovtoolCapture, PortThatCannotBeOpenedNamesChannelNumberAndDevice) {
    test::TempDir dir;
    const Result r = Kovtool({"capture", "--port1", "4", "--port2", "0", "--device",
                              "4=/dev/korvane-no-such-port", "-o", (dir / "x.kov").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kovtool capture: cannot open channel 1 (COM4, /dev/korvane-no-such-port): no such "
              "device\n");
    // The failed capture must not leave an empty file that looks like a result.
    EXPECT_FALSE(std::filesystem::exists(dir / "x.kov"));
}

// A path that is no serial port is refused as such before anything opens it, with no advice to
// change a file's group or mode: a file of the system's, a folder.
TEST(KovtoolCapture, PathThatIsNoSerialPortIsRefusedAsSuch) {
    test::TempDir dir;
    const auto secret = dir / "shadow";
    std::ofstream(secret) << "root:*:19000:0:99999:7:::\n";
    ASSERT_EQ(::chmod(secret.c_str(), 0), 0);
    const struct {
        std::string device;
        std::string says;
    } cases[] = {
        {secret.string(), "not a serial port (a regular file)"},
        {dir.path().string(), "not a serial port (a directory)"},
        {"/dev/null", "not a serial port (a device that is no terminal)"},
    };
    for (const auto& c : cases) {
        const Result r = Kovtool({"capture", "--port1", "4", "--port2", "0", "--device",
                                  "4=" + c.device, "-o", (dir / "x.kov").string()});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "kovtool capture: cannot open channel 1 (COM4, " + c.device +
                             "): " + c.says + "\n");
    }
    EXPECT_FALSE(std::filesystem::exists(dir / "x.kov"));
}

// Both ports hang up at the same moment and are not waited for: each channel's loss is told
// before the capture ends, every time (it was told by chance when the two ended between one
// look at the channels and the next).
TEST(KovtoolCapture, BothPortsLostAtOnceAreEachTold) {
    for (int run = 0; run < 10; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        test::TempDir dir;
        test::PseudoTerminal first;
        test::PseudoTerminal second;
        const std::string one = first.SlavePath();
        const std::string two = second.SlavePath();
        std::thread unplug([&] {
            if (test::WaitUntil(
                    [&] { return first.SetUpForCapture() && second.SetUpForCapture(); })) {
                first.CloseMaster();
                second.CloseMaster();
            }
        });
        const Result r = Kovtool({"capture", "--port1", "3", "--port2", "4", "--device", "3=" + one,
                                  "--device", "4=" + two, "--no-detect", "--no-resume",
                                  "--duration", "30", "-o", (dir / "x.kov").string()});
        unplug.join();
        EXPECT_EQ(r.status, 0) << r.err;
        for (const std::string& told :
             {"Port lost on channel 1 (COM3, " + one +
                  "): device removed. Capture stopped on this channel.\n",
              "Port lost on channel 2 (COM4, " + two +
                  "): device removed. Capture stopped on this channel.\n",
              std::string("every port is gone; saving what was captured\n")}) {
            EXPECT_NE(r.err.find("kovtool capture: " + told), std::string::npos) << r.err;
        }
    }
}

// The output is checked before any port opens: the device here does not exist, yet the output is
// what is reported, and nothing is captured for nothing.
TEST(KovtoolCapture, OutputThatCannotBeWrittenIsRefusedBeforeAnyPortOpens) {
    test::TempDir dir;
    const struct {
        std::filesystem::path output;
        std::string says;
    } cases[] = {
        {dir / "no" / "such" / "x.kov", "No such file or directory"},
        {dir.path(), "it is a directory"},
        {dir / "fifo", "not a regular file"},  // recorded beside it and renamed: never replaced
        {dir / "link.kov", "it is a symbolic link to " + (dir / "missing" / "y.kov").string() +
                               ", and " + (dir / "missing").string() + " does not exist"},
    };
    // Both obstacles are made before the loop: a FIFO in place of a file, and a link whose target
    // lies in a folder that does not exist.
    ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::filesystem::create_symlink(dir / "missing" / "y.kov", dir / "link.kov");
    for (const auto& c : cases) {
        const Result r = Kovtool({"capture", "--port1", "4", "--port2", "0", "--device",
                                  "4=/dev/korvane-no-such-port", "-o", c.output.string()});
        // Status 2 tells the refused output from the missing device, which would give 1 as in the
        // test before.
        EXPECT_EQ(r.status, 2) << r.err;
        // A search from the end limited to position 0 finds the text only at the very beginning,
        // so this checks how the message starts.
        EXPECT_EQ(r.err.rfind("kovtool capture: cannot write " + c.output.string(), 0), 0u)
            << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
}

// After a capture the device is configured as before: a plain reader afterwards must not see the
// error marks (FF bytes doubled) that the capture asked the driver for.
TEST(KovtoolCapture, DeviceGetsItsSettingsBackAfterTheCapture) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    // O_NOCTTY keeps the terminal from becoming the controlling terminal of the test process.
    const int fd = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    termios before{};
    ASSERT_EQ(::tcgetattr(fd, &before), 0);
    // Starts from settings that a capture has to change: line mode and echo on, error marks off.
    // If it left them alone, there would be nothing to restore and the test would prove nothing.
    before.c_iflag &= ~static_cast<tcflag_t>(PARMRK | INPCK);
    before.c_cflag &= ~static_cast<tcflag_t>(CLOCAL);
    before.c_lflag |= ICANON | ECHO;
    ASSERT_EQ(::tcsetattr(fd, TCSANOW, &before), 0);
    // Read back because a driver may adjust what it is given; the comparison has to be with the
    // settings it really holds. They outlast the close below, since the master stays open.
    ASSERT_EQ(::tcgetattr(fd, &before), 0);
    ::close(fd);

    // No writer is needed here: the short duration ends the capture, and the way it sets up and
    // restores the terminal is what counts.
    const Result r =
        Kovtool({"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
                 "--line", "57600,7,E,1", "--duration", "0.3", "-o", (dir / "x.kov").string()});
    ASSERT_EQ(r.status, 0) << r.err;

    const int again = ::open(pty.SlavePath().c_str(), O_RDWR | O_NOCTTY);
    termios after{};
    ASSERT_EQ(::tcgetattr(again, &after), 0);
    ::close(again);
    EXPECT_EQ(after.c_iflag, before.c_iflag);
    EXPECT_EQ(after.c_oflag, before.c_oflag);
    EXPECT_EQ(after.c_cflag, before.c_cflag);
    EXPECT_EQ(after.c_lflag, before.c_lflag);
    EXPECT_EQ(::cfgetispeed(&after), ::cfgetispeed(&before));
}

// "r-00001.kov" and on: the name of a part of the rotated capture "r.kov".
std::string PartName(int part) {
    // Pads to five digits: part 12 has two, so three zeros go in front, giving "r-00012.kov". The
    // number may have at most five digits, as the unsigned difference would wrap with more.
    std::string digits = std::to_string(part);
    return "r-" + std::string(5 - digits.size(), '0') + digits + ".kov";
}

// Rotation: each file is a complete capture starting with the line settings; nothing is lost or
// doubled between files, and nothing is left half-written.
TEST(KovtoolCapture, RotatingCaptureSplitsIntoCompleteFiles) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    std::string sent;
    // Makes 37,890 bytes. With files of at most 10,000 bytes, that forces several rotations.
    for (int i = 0; i < 3000; ++i) {
        sent += "record " + std::to_string(i) + "\r\n";
    }
    // What the completed parts and then the part being recorded hold so far (short of it while a
    // part is completed between the two looks, never beyond).
    test::TempDir scratch;
    const auto recordedSoFar = [&] {
        std::string bytes;
        int part = 1;
        // Stops at the first number without a file, and part keeps that number: with parts 1 and 2
        // complete it is 3, the one being recorded.
        for (; std::filesystem::exists(dir / PartName(part)); ++part) {
            bytes += test::BytesOfCapture(dir / PartName(part));
        }
        // The partial file may be missing for a moment between two parts; RecordedSoFar then gives
        // nothing and the sum is short until the next look. The copy goes to a folder of its own,
        // so that the capture's folder holds nothing but what kovtool wrote.
        return bytes +
               test::RecordedSoFar(dir / (PartName(part) + ".partial"), scratch / "so-far.kov");
    };
    std::optional<Result> r;
    {
        FeedThenInterrupt writer(
            pty,
            [&] {
                // Sends 76 pieces, the last of 390 bytes. The pauses give the capture time to read
                // between them, so data is still coming in while files change.
                for (std::size_t at = 0; at < sent.size(); at += 500) {
                    pty.WriteAll(sent.data() + at, std::min<std::size_t>(500, sent.size() - at));
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                }
            },
            [&] { return recordedSoFar() == sent; });
        // The rotation size is in millions of bytes: 0.01 gives the limit of 10,000 checked below.
        r = Kovtool({"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
                     "--line", "57600,8,N,1", "--no-detect", "--rotate-size", "0.01", "--duration",
                     "30", "-o", (dir / "r.kov").string()});
    }
    ASSERT_EQ(r->status, 0) << r->err;
    std::string captured;
    int files = 0;
    // Reads the parts in the order of their numbers, so joining their bytes must give back the
    // stream as it was sent.
    for (int part = 1; std::filesystem::exists(dir / PartName(part)); ++part) {
        const auto path = dir / PartName(part);
        // The limit holds for the whole file, header and record fields included, not just for the
        // bytes captured.
        EXPECT_LE(std::filesystem::file_size(path), 10'000u) << path;
        std::mutex lock;
        CKorvaneDoc doc(lock);
        // New for each part, so the settings compared below can only come from this file and not
        // from the one before.
        StoredLineSettings lines;
        CaptureFile::Open(path, doc, lines);
        EXPECT_EQ(lines.GetLineSettings(0), (LineSettings{57600, 8, 0, 0}));
        for (const auto& record : doc.allRecords) {
            if (record->data) {
                captured.append(record->data.get(), record->data.get() + record->length);
            }
        }
        ++files;
    }
    // The data alone needs more than three files of this size; the check guards against a capture
    // that never rotated, which the comparison of the bytes would not notice.
    EXPECT_GE(files, 3);
    EXPECT_EQ(captured, sent);
    // The extension is what follows the last dot, so a leftover "r-00004.kov.partial" counts as
    // ".partial" and fails here.
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        EXPECT_EQ(entry.path().extension(), ".kov") << entry.path();
    }
}

// A rotating capture started again with the same output leaves the parts of the earlier one as
// they are, goes on numbering after them, and says so.
TEST(KovtoolCapture, RestartedRotatingCaptureGoesOnAfterTheEarlierParts) {
    test::TempDir dir;
    // Each file holds its own name as text. That is no valid capture, but numbering goes by the
    // names, and a part that was rewritten or swapped with another would show.
    for (const char* name : {"r-00001.kov", "r-00002.kov", "r-00003.kov"}) {
        test::WriteFile(dir / name, test::Bytes(name));
    }
    // The capture ends long before the 60 seconds of a rotation, so it writes a single part,
    // number 4.
    const Result r = Kovtool({"capture", "--demo", "--duration", "0.2", "--rotate-time", "60", "-o",
                              (dir / "r.kov").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("kovtool capture: parts up to " + (dir / "r-00003.kov").string() +
                         " are there already; the parts go on from " +
                         (dir / "r-00004.kov").string() + "\n"),
              std::string::npos)
        << r.err;
    for (const char* name : {"r-00001.kov", "r-00002.kov", "r-00003.kov"}) {
        EXPECT_EQ(test::ReadFile(dir / name), test::Bytes(name));
    }
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    // Open throws for a file it cannot read as a complete capture, so this also shows that the new
    // part was finished properly.
    EXPECT_NO_THROW(CaptureFile::Open(dir / "r-00004.kov", doc, lines));
}

// A rotating capture into a symbolic link follows it: the parts are named after the file it leads
// to, in its directory, and nothing is written beside the link. Started again where only an
// unfinished part is, it says so truly.
TEST(KovtoolCapture, RotationFollowsALinkAndARestartSaysWhatIsThere) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "real");
    std::filesystem::create_symlink("real/x.kov", dir / "c.kov");
    const Result linked = Kovtool({"capture", "--demo", "--duration", "0.2", "--rotate-time", "60",
                                   "-o", (dir / "c.kov").string()});
    ASSERT_EQ(linked.status, 0) << linked.err;
    std::vector<std::string> beside;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
        beside.push_back(entry.path().filename().string());
    }
    std::sort(beside.begin(), beside.end());
    EXPECT_EQ(beside, (std::vector<std::string>{"c.kov", "real"}));
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    EXPECT_NO_THROW(CaptureFile::Open(dir / "real" / "x-00001.kov", doc, lines));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "c.kov"));

    test::TempDir again;
    test::WriteFile(again / "r-00007.kov.partial", test::Bytes("unfinished"));
    const Result r = Kovtool({"capture", "--demo", "--duration", "0.2", "--rotate-time", "60", "-o",
                              (again / "r.kov").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const std::string partial = (again / "r-00007.kov.partial").string();
    EXPECT_NE(r.err.find("kovtool capture: parts up to " + partial +
                         " are there already (a part not finished: 'kovtool recover " + partial +
                         "' saves what it holds); the parts go on from " +
                         (again / "r-00008.kov").string() + "\n"),
              std::string::npos)
        << r.err;
    EXPECT_EQ(test::ReadFile(again / "r-00007.kov.partial"), test::Bytes("unfinished"));
}

// Without -o the recovered file never replaces one: it takes a free name ending in .kov, which is
// printed. With -o the file named is replaced.
TEST(KovtoolRecover, RecoveredFileWithoutOutputNeverReplacesAFile) {
    test::TempDir dir;
    test::FileImage interrupted;
    // After the header comes the number of records, here as FF FF and four bytes. An interrupted
    // capture still has 0 there, although a record follows.
    interrupted.DefaultHeader().HexBytes("FF FF 00 00 00 00");
    interrupted.ClassEntry(6).Body6(1, "AB", 5);
    test::FileImage recovered;
    // The same bytes except for the count, now 1 with its low byte first: recovery puts in the
    // count and leaves the rest as it was.
    recovered.DefaultHeader().HexBytes("FF FF 01 00 00 00").ClassEntry(6).Body6(1, "AB", 5);
    for (const char* name :
         {"x.kov.partial", "z.kov.2.partial", "plain.partial", "dl.kov.partial", "o.kov.partial"}) {
        test::WriteFile(dir / name, interrupted.bytes());
    }
    // These take the first two names that the recovery of x.kov.partial would choose, which leaves
    // x-3.kov.
    test::WriteFile(dir / "x.kov", test::Bytes("a newer capture"));
    test::WriteFile(dir / "x-2.kov", test::Bytes("another"));
    test::WriteFile(dir / "o.kov", test::Bytes("replaced"));
    // The link leads nowhere, so a check that follows links would call the name free. It has to
    // count as taken, because the link itself is there.
    std::filesystem::create_symlink(dir / "nowhere" / "dl.kov", dir / "dl.kov");

    // The order matters, since all rows work in the same folder: the first z.kov.2.partial row
    // creates z.kov, which the next row then finds taken and avoids with z-2.kov.
    const struct {
        std::vector<std::string> args;
        std::string writes;
        std::string existed;  // the name taken, when another was chosen
    } cases[] = {
        {{"x.kov.partial"}, "x-3.kov", "x.kov"},    {{"z.kov.2.partial"}, "z.kov", ""},
        {{"z.kov.2.partial"}, "z-2.kov", "z.kov"},  {{"plain.partial"}, "plain.kov", ""},
        {{"dl.kov.partial"}, "dl-2.kov", "dl.kov"}, {{"o.kov.partial", "-o", "o.kov"}, "o.kov", ""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"recover"};
        for (const std::string& arg : c.args) {
            // File names are placed in the test's folder; the option itself must stay as it is.
            args.push_back(arg == "-o" ? arg : (dir / arg).string());
        }
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 0) << r.err;
        std::string says = "kovtool recover: 1 records recovered to " + (dir / c.writes).string();
        // The message names the file in the way only when another name had to be chosen; with -o,
        // o.kov is replaced without a remark.
        if (!c.existed.empty()) {
            says += " (" + (dir / c.existed).string() + " exists already)";
        }
        EXPECT_EQ(r.err, says + "\n");
        EXPECT_EQ(test::ReadFile(dir / c.writes), recovered.bytes()) << c.writes;
    }
    // The files that were in the way must still hold their own text, and the link must still be a
    // link.
    EXPECT_EQ(test::ReadFile(dir / "x.kov"), test::Bytes("a newer capture"));
    EXPECT_EQ(test::ReadFile(dir / "x-2.kov"), test::Bytes("another"));
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "dl.kov"));
    EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
    // For z.kov.2.partial the number is dropped along with the ending, so the recovered file keeps
    // its .kov extension.
    EXPECT_FALSE(std::filesystem::exists(dir / "z.kov.2"));
}

TEST(KovtoolRecover, InterruptedCapturesAndWhatIsNotOne) {
    test::TempDir dir;
    test::FileImage interrupted;
    interrupted.DefaultHeader().HexBytes("FF FF 00 00 00 00");
    // The first record is introduced by the class entry, the later ones by the two bytes 01 80.
    interrupted.ClassEntry(6).Body6(1, "AB", 5).HexBytes("01 80").Body6(2, "CD", 9);
    // Taken before the torn record is added, so it marks where the recovered file has to end.
    const std::size_t complete = interrupted.size();
    // Adds 2 + 4 + 4 + 4 = 14 bytes, the number that the message about the left-out bytes has to
    // give.
    interrupted.HexBytes("01 80").U32(1).U32(10).Text("torn");  // the last record, cut
    test::WriteFile(dir / "cut.kov.partial", interrupted.bytes());
    test::FileImage headerOnly;
    headerOnly.DefaultHeader().HexBytes("FF FF 00 00 00 00");
    test::WriteFile(dir / "empty.kov.partial", headerOnly.bytes());
    // Here the count is in its short form, two bytes, and is not 0. That is a finished capture,
    // which recovery must turn down.
    test::FileImage whole;
    whole.DefaultHeader().HexBytes("01 00").ClassEntry(6).Body6(1, "AB", 5);
    test::WriteFile(dir / "whole.kov", whole.bytes());
    // Six bytes, fewer than the header has, so there is not even a count to look at.
    test::WriteFile(dir / "short.kov.partial", test::Hex("02 00 00 00 80 25"));

    // Status 1 means that the input gives nothing to recover. The last row gets 2 because its
    // input does not end in .partial: no output name can be derived from it, and none is given.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string says;
    } cases[] = {
        {{"cut.kov.partial"}, 0, "2 records recovered to " + (dir / "cut.kov").string()},
        {{"empty.kov.partial", "-o", "e.kov"}, 1, "holds no complete record: nothing to recover"},
        {{"whole.kov", "-o", "w.kov"}, 1, "is a complete capture file: nothing to recover"},
        {{"short.kov.partial", "-o", "s.kov"}, 1, "ends inside its header: nothing to recover"},
        {{"missing.kov.partial", "-o", "m.kov"}, 1, "cannot open: No such file or directory"},
        {{"whole.kov"}, 2, "no output file given"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args{"recover"};
        for (const std::string& arg : c.args) {
            args.push_back(arg.ends_with(".kov") || arg.ends_with(".partial") ? (dir / arg).string()
                                                                              : arg);
        }
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, c.status) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    }
    // The recovered file holds the complete records, with their count put in place.
    std::vector<std::uint8_t> expected(interrupted.bytes().begin(),
                                       interrupted.bytes().begin() + complete);
    // The low byte of the count, which starts at offset 28, after the header and the two bytes FF
    // FF. It was 0 and becomes 2, for the two complete records.
    expected[28] = 2;
    EXPECT_EQ(test::ReadFile(dir / "cut.kov"), expected);
    EXPECT_NE(Kovtool({"recover", (dir / "cut.kov.partial").string(), "-o", "x.kov"})
                  .err.find("the last 14 bytes were left out"),
              std::string::npos);
    // A recovery that is refused leaves no output behind, not even an empty file.
    EXPECT_FALSE(std::filesystem::exists(dir / "e.kov"));

    // dump and info never print an interrupted capture as if it were one: they point to recover.
    for (const char* command : {"dump", "info"}) {
        const Result r = Kovtool({command, (dir / "cut.kov.partial").string()});
        EXPECT_EQ(r.status, 1);
        // Standard output stays empty, so a script that reads the dump cannot take part of a
        // capture for the whole.
        EXPECT_EQ(r.out, "");
        EXPECT_NE(r.err.find("an interrupted capture"), std::string::npos) << r.err;
        EXPECT_NE(r.err.find("kovtool recover " + (dir / "cut.kov.partial").string()),
                  std::string::npos)
            << r.err;
    }
}

TEST(KovtoolCapture, WrongArgumentsAreRefused) {
    const std::vector<std::vector<std::string>> wrong = {
        {"capture"},
        {"capture", "--port1", "x", "-o", "a.kov"},
        {"capture", "--port1", "0", "--port2", "0", "-o", "a.kov"},
        {"capture", "--port1", "3", "--port2", "3", "-o", "a.kov"},
        {"capture", "--line", "19200,7,E", "-o", "a.kov"},
        {"capture", "--line", "19200,9,E,1", "-o", "a.kov"},
        {"capture", "--line", "19200,7,X,1", "-o", "a.kov"},
        {"capture", "--line", "19200,7,E,3", "-o", "a.kov"},
        {"capture", "--device", "1", "-o", "a.kov"},
        {"capture", "--duration", "-1", "-o", "a.kov"},
        {"capture", "--duration", "soon", "-o", "a.kov"},
        {"capture", "--frobnicate", "-o", "a.kov"},
        {"capture", "--rotate-size", "0", "-o", "a.kov"},
        {"capture", "--rotate-time", "x", "-o", "a.kov"},
        {"capture", "--protocol", "modbus-rtu", "-o", "-"},
        {"capture", "--master", "2", "-o", "a.kov"},
        {"capture", "--protocol", "can", "--format", "pcapng", "-o", "-"},
        {"capture", "--protocol", "silence", "--gap", "x", "--format", "pcapng", "-o", "-"},
    };
    for (const auto& args : wrong) {
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("kovtool capture: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(Kovtool({"capture", "--help"}).status, 0);
    // Stop bits that no port takes beside the data bits are said before any port opens.
    const Result stops = Kovtool({"capture", "--line", "9600,8,N,1.5", "-o", "a.kov"});
    EXPECT_EQ(stops.status, 2);
    EXPECT_EQ(stops.err.substr(0, stops.err.find('\n') + 1),
              "kovtool capture: --line: a port does not take 1.5 stop bits with 8 data bits (1.5 "
              "stop bits go with 5 data bits only, 2 stop bits with 6 to 8)\n");
}

// Trigger options that are wrong are refused before anything opens, saying what is wrong: the
// word of a condition not understood is named.
TEST(KovtoolCapture, WrongTriggerArgumentsSayWhatIsWrong) {
    struct Case {
        std::vector<std::string> args;
        const char* error;
    };
    const Case cases[] = {
        {{"--trigger", "parity"}, "--trigger: unknown word 'parity' in the trigger condition"},
        {{"--trigger", "error=parity colour=red"},
         "--trigger: unknown word 'colour=red' in the trigger condition"},
        {{"--trigger"}, "--trigger needs a condition, for example error=parity"},
        {{"--trigger", "status=crc"}, "--trigger with status= or response> needs --protocol"},
        {{"--trigger", "port-lost", "--trigger", "response>200ms"},
         "--trigger with status= or response> needs --protocol"},
        {{"--run", "true"}, "--run, --stop-after, --pre and --post go with --trigger"},
        {{"--pre", "5"}, "--run, --stop-after, --pre and --post go with --trigger"},
        {{"--trigger", "port-lost", "--run", "echo 'open"},
         "--run: a quote that does not end: 'open"},
        {{"--trigger", "port-lost", "--run", " "}, "--run: no program to run"},
        {{"--trigger", "port-lost", "--stop-after", "-1"},
         "--stop-after needs a number of seconds, 0 or above"},
        {{"--trigger", "port-lost", "--post", "soon"},
         "--post needs a number of seconds, 0 or above"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args{"capture", "-o", "a.kov"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_EQ(r.err.substr(0, r.err.find('\n')), std::string("kovtool capture: ") + c.error)
            << testing::PrintToString(args);
    }
    const Result stream = Kovtool({"capture", "--trigger", "port-lost", "--pre", "5", "-o", "-"});
    EXPECT_EQ(stream.status, 2);
    EXPECT_EQ(stream.err.substr(0, stream.err.find('\n')),
              "kovtool capture: --pre and --post keep parts of a capture file, not of a stream "
              "(-o -)");
    const Result help = Kovtool({"capture", "--help"});
    EXPECT_NE(help.out.find("    silence>5s "), std::string::npos);
    EXPECT_NE(help.out.find("  --pre S "), std::string::npos);
}

}  // namespace
}  // namespace korvane
