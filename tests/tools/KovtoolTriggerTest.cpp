// Triggers of `kovtool capture` as a user meets them: a real process on a pseudo-terminal.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "FileImage.h"
#include "PseudoTerminal.h"
#include "RecordedSoFar.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using test::WaitFor;

const std::string kKovtool = KOVTOOL_PROGRAM;

bool CapturesFrom(const test::ChildProcess& kovtool, const test::PseudoTerminal& pty) {
    return WaitFor(
        [&] {
            return kovtool.Stderr().find("recording to") != std::string::npos &&
                   pty.SetUpForCapture();
        },
        20s);
}

std::string Read(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// Writes `text` to the line and waits until kovtool shows it as a live row.
bool Send(test::PseudoTerminal& pty, test::ChildProcess& kovtool, const std::string& text) {
    return pty.WriteAll(text.data(), text.size()) &&
           kovtool.ReadLines(1, 20s).find(text.substr(0, text.size() - 2)) != std::string::npos;
}

// With --pre and --post the file holds what lies around the trigger and nothing else: a record
// that came 2.5 s before it, and one 2.5 s after the one after it, are dropped (the pauses
// between the lines are what is under test, so they are waited out).
TEST(KovtoolTrigger, PreAndPostKeepOnlyTheRecordsAroundTheTrigger) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    test::ChildProcess::Options options;
    options.pipeOutput = true;
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "--live", "--trigger", "text=ERR", "--pre", "1", "--post",
         "1", "-o", (dir / "cut.kov").string()},
        dir.path(), options);
    ASSERT_TRUE(kovtool.Started());
    ASSERT_TRUE(CapturesFrom(kovtool, pty)) << kovtool.Stderr();
    ASSERT_TRUE(Send(pty, kovtool, "old\r\n"));
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(Send(pty, kovtool, "ERR\r\n"));
    ASSERT_TRUE(Send(pty, kovtool, "after\r\n"));
    std::this_thread::sleep_for(2500ms);
    ASSERT_TRUE(Send(pty, kovtool, "late\r\n"));
    kovtool.Signal(SIGINT);
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    const std::string err = kovtool.Stderr();
    EXPECT_NE(err.find("kovtool capture: trigger: text \"ERR\" on COM3 (record 2)\n"),
              std::string::npos)
        << err;
    EXPECT_NE(err.find("kovtool capture: 1 trigger fired\n"), std::string::npos) << err;
    EXPECT_NE(err.find("kovtool capture: 2 records saved to " + (dir / "cut.kov").string() +
                       " (what lies around the triggers; 2 records outside were dropped)\n"),
              std::string::npos)
        << err;
    std::size_t records = 0;
    EXPECT_EQ(test::BytesOfCapture(dir / "cut.kov", &records), "ERR\r\nafter\r\n");
    EXPECT_EQ(records, 2u);
    // The trigger's record is marked where the file keeps it: its first record.
    std::mutex lock;
    CKorvaneDoc saved(lock);
    StoredLineSettings lines;
    CaptureFile::Open(dir / "cut.kov", saved, lines);
    EXPECT_EQ(saved.marks.size(), 1u);
    const std::string* why = saved.marks.TextOf(0);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(*why, "text \"ERR\" on COM3");
}

// The last --pre seconds are a ring in pages of a file beside the output: a flood of 80 MiB
// before the trigger, more than memory would be given for it, is kept whole.
TEST(KovtoolTrigger, TheRingOfPreSecondsHoldsAFloodWhole) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "--trigger", "hex=\"FF FF\"", "--pre", "600", "--post", "0",
         "-o", (dir / "flood.kov").string()},
        dir.path());
    ASSERT_TRUE(kovtool.Started());
    ASSERT_TRUE(CapturesFrom(kovtool, pty)) << kovtool.Stderr();
    // Byte i is i % 251, which is never FF: only the trigger's two bytes are.
    constexpr std::size_t kFlood = std::size_t{80} << 20;
    std::vector<std::uint8_t> flood(1 << 20);
    for (std::size_t sent = 0; sent < kFlood; sent += flood.size()) {
        for (std::size_t i = 0; i < flood.size(); ++i) {
            flood[i] = static_cast<std::uint8_t>((sent + i) % 251);
        }
        ASSERT_TRUE(pty.WriteAll(flood.data(), flood.size()));
    }
    const std::uint8_t trigger[] = {0xFF, 0xFF};
    ASSERT_TRUE(pty.WriteAll(trigger, sizeof trigger));
    ASSERT_TRUE(WaitFor(
        [&] { return kovtool.Stderr().find("trigger: bytes FF FF") != std::string::npos; }, 60s))
        << kovtool.Stderr();
    kovtool.Signal(SIGINT);
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(60s)), "exit 0") << kovtool.Stderr();
    EXPECT_EQ(kovtool.Stderr().find("older ones leave"), std::string::npos) << kovtool.Stderr();
    const test::PatternCheck check = test::CheckPatternCapture(dir / "flood.kov");
    EXPECT_EQ(check.pattern, kFlood);
    EXPECT_EQ(check.bytes, kFlood + 2);
}

// A trigger runs the user's program with what happened in its environment, never through a
// shell (a word a shell would run stays a word), and stops the capture as asked.
TEST(KovtoolTrigger, RunsTheCommandWithTheEnvironmentAndStopsAfterTheTrigger) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    const std::filesystem::path script = dir / "hook.sh";
    std::ofstream(script)
        << "#!/bin/sh\n"
           "printf '%s|' \"$@\" > \"$1.tmp\"\n"
           "env | grep -E '^KORVANE_(TRIGGER|RECORD|TIME|PORT|DESCRIPTION)=' | sort >> \"$1.tmp\"\n"
           "mv \"$1.tmp\" \"$1\"\n";
    ::chmod(script.c_str(), 0755);
    const std::string out = (dir / "env.txt").string();
    const std::string touched = (dir / "touched").string();
    test::ChildProcess kovtool(
        kKovtool,
        {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(), "--line",
         "115200,8,N,1", "--no-detect", "--trigger", "text=ALARM port=3", "--run",
         script.string() + " " + out + " '$(touch " + touched + ")'", "--stop-after", "0.5", "-o",
         (dir / "x.kov").string()},
        dir.path());
    ASSERT_TRUE(kovtool.Started());
    ASSERT_TRUE(CapturesFrom(kovtool, pty)) << kovtool.Stderr();
    const std::string line = "ALARM 7\r\n";
    ASSERT_TRUE(pty.WriteAll(line.data(), line.size()));
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    EXPECT_NE(kovtool.Stderr().find("kovtool capture: stopping 0.5 s after the first trigger\n"),
              std::string::npos)
        << kovtool.Stderr();
    ASSERT_TRUE(WaitFor([&] { return std::filesystem::exists(out); }, 20s));
    const std::string env = Read(out);
    // The time is now's: only its form is known, 2027-01-04T03:12:45.250+0100.
    const std::string timeLine = "KORVANE_TIME=";
    const std::size_t time = env.find(timeLine);
    ASSERT_NE(time, std::string::npos) << env;
    const std::string stamp = env.substr(time + timeLine.size(), 28);
    const std::string form = "dddd-dd-ddTdd:dd:dd.ddd+dddd";
    for (std::size_t i = 0; i < form.size(); ++i) {
        const char c = i < stamp.size() ? stamp[i] : '\0';
        const bool fits = form[i] == 'd'   ? c >= '0' && c <= '9'
                          : form[i] == '+' ? c == '+' || c == '-'
                                           : c == form[i];
        EXPECT_TRUE(fits) << stamp;
    }
    EXPECT_EQ(env, out + "|$(touch " + touched +
                       ")|KORVANE_DESCRIPTION=text \"ALARM\" on COM3\n"
                       "KORVANE_PORT=3\n"
                       "KORVANE_RECORD=1\n"
                       "KORVANE_TIME=" +
                       stamp +
                       "\n"
                       "KORVANE_TRIGGER=text=ALARM port=3\n");
    EXPECT_FALSE(std::filesystem::exists(touched));
    EXPECT_EQ(test::BytesOfCapture(dir / "x.kov"), line);  // without --pre, everything is kept
    // The firing marked its record in the file, with what happened.
    std::mutex lock;
    CKorvaneDoc saved(lock);
    StoredLineSettings lines;
    CaptureFile::Open(dir / "x.kov", saved, lines);
    const std::string* why = saved.marks.TextOf(0);
    ASSERT_NE(why, nullptr);
    EXPECT_EQ(*why, "text \"ALARM\" on COM3");
    EXPECT_EQ(saved.marks.size(), 1u);
}

// With a protocol, a frame's status fires: a Modbus request nobody answers is "no response" once
// its timeout has passed, and --stop-after 0 ends the capture there.
TEST(KovtoolTrigger, AnUnansweredModbusRequestFiresOnceItsTimeoutHasPassed) {
    test::TempDir dir;
    test::PseudoTerminal master;
    test::PseudoTerminal slave;
    test::ChildProcess kovtool(kKovtool,
                               {"capture",
                                "--port1",
                                "3",
                                "--port2",
                                "4",
                                "--device",
                                "3=" + master.SlavePath(),
                                "--device",
                                "4=" + slave.SlavePath(),
                                "--line",
                                "19200,8,N,1",
                                "--no-detect",
                                "--protocol",
                                "modbus-rtu",
                                "--timeout",
                                "200",
                                "--trigger",
                                "status=no-response unit=17",
                                "--stop-after",
                                "0",
                                "-o",
                                (dir / "x.kov").string()},
                               dir.path());
    ASSERT_TRUE(kovtool.Started());
    ASSERT_TRUE(CapturesFrom(kovtool, master)) << kovtool.Stderr();
    ASSERT_TRUE(WaitFor([&] { return slave.SetUpForCapture(); }, 20s));
    const std::vector<std::uint8_t> request{0x11, 0x05, 0x00, 0xAC, 0xFF, 0x00, 0x4E, 0x8B};
    ASSERT_TRUE(master.WriteAll(request.data(), request.size()));
    EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    EXPECT_NE(kovtool.Stderr().find("kovtool capture: trigger: no response from unit 17 function "
                                    "5 on COM3 (record 1)\n"),
              std::string::npos)
        << kovtool.Stderr();
}

}  // namespace
}  // namespace korvane
