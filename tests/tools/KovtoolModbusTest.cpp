// kovtool frames and kovtool stats on captures of programs written elsewhere: Debian's mbpoll polls
// a slave run by Debian's libmodbus, through a line of pseudo-terminals whose two directions
// kovtool capture records (tests/tools/modbus_tap.py); and NMEA sentences written to a port.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <iostream>
#include <map>
#include <mutex>
#include <regex>
#include <sstream>
#include <thread>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "ChildProcess.h"
#include "FileImage.h"
#include "OtherPrograms.h"
#include "PseudoTerminal.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using test::FindProgram;

const std::string kKovtool = KOVTOOL_PROGRAM;
const std::filesystem::path kToolScripts = KOVTOOL_TEST_SCRIPTS;

using test::WaitFor;

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        parts.push_back(part);
    }
    return parts;
}

// A program run with its own scratch folder (standard output and error go there).
class Program {
  public:
    Program(const std::filesystem::path& scratch, const std::string& program,
            const std::vector<std::string>& args)
        : scratch_((std::filesystem::create_directories(scratch), scratch)),
          child_(program, args, scratch) {}
    [[nodiscard]] test::ChildProcess& operator*() { return child_; }
    [[nodiscard]] test::ChildProcess* operator->() { return &child_; }

  private:
    std::filesystem::path scratch_;
    test::ChildProcess child_;
};

// A folder for the recordings in memory (/dev/shm) where there is one: a recording to a busy disk
// can hold both capture threads up for hundreds of milliseconds while it syncs, which merges a
// response into the next record and stamps it late; these tests are about the frames.
class RecordingFolder {
  public:
    explicit RecordingFolder(const test::TempDir& fallback) : path_(fallback.path()) {
        std::string pattern = "/dev/shm/korvane-test-XXXXXX";
        if (std::filesystem::is_directory("/dev/shm") && ::mkdtemp(pattern.data()) != nullptr) {
            path_ = pattern;
            own_ = true;
        }
    }
    ~RecordingFolder() {
        if (own_) {
            std::error_code ignored;
            std::filesystem::remove_all(path_, ignored);
        }
    }
    RecordingFolder(const RecordingFolder&) = delete;
    RecordingFolder& operator=(const RecordingFolder&) = delete;
    [[nodiscard]] std::filesystem::path operator/(const std::string& name) const {
        return path_ / name;
    }

  private:
    std::filesystem::path path_;
    bool own_ = false;
};

// Standard output of a kovtool command that is to succeed.
std::string Kovtool(const std::filesystem::path& scratch, const std::vector<std::string>& args) {
    Program run(scratch, kKovtool, args);
    const int status = run->Wait(30s);
    EXPECT_EQ(test::DescribeStatus(status), "exit 0") << run->Stderr();
    return run->Stdout();
}

// The records of a capture file as "port: bytes".
std::vector<std::string> Records(const std::filesystem::path& file) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    CaptureFile::Open(file, doc, lines);
    std::vector<std::string> records;
    for (const auto& record : doc.allRecords) {
        if (!record->HasBytes()) {
            continue;
        }
        std::string text = std::to_string(record->port) + ":";
        char hex[4];
        for (const std::uint8_t byte : test::RecordBytes(*record)) {
            std::snprintf(hex, sizeof hex, " %02X", byte);
            text += hex;
        }
        records.push_back(text);
    }
    return records;
}

bool Has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

// One line of `kovtool frames` less its times: port, length, bytes, summary, status.
struct FrameRow {
    std::string port, length, bytes, summary, status;
    bool answered;  // a Response cell is expected
    bool operator==(const FrameRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const FrameRow& row) {
    return out << row.port << " | " << row.length << " | " << row.bytes << " | " << row.summary
               << " | " << row.status << " | " << (row.answered ? "answered" : "-");
}

// Checks the timed cells of `kovtool frames` (times rising, response times plausible) and returns
// the rest.
std::vector<FrameRow> ReadFrames(const std::string& text, double timeoutMs) {
    std::vector<FrameRow> rows;
    double previous = -1.0;
    for (const std::string& line : Split(text, '\n')) {
        auto cells = Split(line, '\t');
        cells.resize(8);
        SCOPED_TRACE(line);
        const double time = std::strtod(cells[1].c_str(), nullptr);
        EXPECT_GE(time, previous);
        previous = time;
        if (!cells[7].empty()) {
            const double response = std::strtod(cells[7].c_str(), nullptr);
            EXPECT_GT(response, 0.0);
            EXPECT_LT(response, timeoutMs);
        }
        // A pause inside a frame is told with its length, which the scheduler moves a little.
        const std::string status =
            std::regex_replace(cells[6], std::regex("gap [0-9.]+ ms inside"), "gap inside");
        rows.push_back({cells[0], cells[3], cells[4], cells[5], status, !cells[7].empty()});
    }
    return rows;
}

// The paths modbus_tap.py prints, by name ("master", "slave", "tap1", "tap2", "wire").
std::map<std::string, std::string> TapPaths(const std::string& printed) {
    std::map<std::string, std::string> paths;
    for (const std::string& line : Split(printed, '\n')) {
        const auto space = line.find(' ');
        if (space != std::string::npos) {
            paths[line.substr(0, space)] = line.substr(space + 1);
        }
    }
    return paths;
}

// What mbpoll asks and what the slave holds, on port `request` and `response`, as written out by
// hand: its tables are set in modbus_slave.py, the tap breaks the sixth response's CRC and, where
// `split`, delivers the third response in two batches 30 ms apart (a pause inside it, as a USB
// adapter's latency timer makes).
std::vector<FrameRow> ExpectedExchange(const std::string& request, const std::string& response,
                                       bool split) {
    return {
        {request, "8", "01 03 00 00 00 03 05 CB", "Read Holding Registers unit 1, 0x0000 x 3", "",
         true},
        {response, "11", "01 03 06 12 34 AB CD 00 07 63 DA", "unit 1: 0x1234, 0xABCD, 0x0007", "",
         true},
        {request, "8", "02 03 00 00 00 03 05 F8", "Read Holding Registers unit 2, 0x0000 x 3",
         "no response", false},
        {request, "8", "01 03 00 64 00 01 C5 D5", "Read Holding Registers unit 1, 0x0064 x 1", "",
         true},
        {response, "5", "01 83 02 C0 F1",
         "unit 1: exception 2 Illegal Data Address (Read Holding Registers)", "exception", true},
        {request, "8", "01 04 00 00 00 02 71 CB", "Read Input Registers unit 1, 0x0000 x 2", "",
         true},
        {response, "9", "01 04 04 01 02 03 04 5A 8B", "unit 1: 0x0102, 0x0304",
         split ? "gap inside" : "", true},
        {request, "8", "01 06 00 05 07 77 DB DD", "Write Single Register unit 1, 0x0005 = 0x0777",
         "", true},
        {response, "8", "01 06 00 05 07 77 DB DD", "Write Single Register unit 1, 0x0005 = 0x0777",
         "", true},
        {request, "8", "01 03 00 05 00 01 94 0B", "Read Holding Registers unit 1, 0x0005 x 1", "",
         true},
        {response, "7", "01 03 02 07 77 FA 52", "unit 1: 0x0777", "", true},
        {request, "8", "01 01 00 00 00 0A BC 0D", "Read Coils unit 1, 0x0000 x 10", "", true},
        // coils 0, 2, 5, 9 are set; the tap turned 0x25 into 0x35, so coil 4 reads as set too
        {response, "7", "01 01 02 35 02 22 AD", "unit 1: 1 0 1 0 1 1 0 0 0 1",
         "CRC bad (expected 2F 6D)", true},
    };
}

// mbpoll, the master, polls once per run at 19200 8E1 with 0-based addresses and a 0.5 s timeout.
struct Poll {
    std::vector<std::string> options;
    const char* value;  // to write, or nullptr to read
    int exitStatus;
    const char* says;  // in mbpoll's output
};

const std::vector<Poll> kPolls = {
    {{"-a", "1", "-r", "0", "-c", "3", "-t", "4:hex"}, nullptr, 0, "[1]: \t0xABCD"},
    {{"-a", "2", "-r", "0", "-c", "3", "-t", "4:hex"}, nullptr, 1, "timed out"},
    {{"-a", "1", "-r", "100", "-c", "1", "-t", "4"}, nullptr, 1, "Illegal data address"},
    {{"-a", "1", "-r", "0", "-c", "2", "-t", "3:hex"}, nullptr, 0, "[1]: \t0x0304"},
    {{"-a", "1", "-r", "5", "-t", "4"}, "1911", 0, "Written 1 references"},
    {{"-a", "1", "-r", "5", "-c", "1", "-t", "4:hex"}, nullptr, 0, "[5]: \t0x0777"},
    {{"-a", "1", "-r", "0", "-c", "10", "-t", "0"}, nullptr, 1, "Invalid CRC"},
};

// mbpoll polls a libmodbus slave: a present unit, an absent one, a register the slave lacks, a
// write read back and coils. The tap breaks one response's CRC and delivers another to the
// responses' port in two pieces; the two-wire port gets each request and its response in one
// piece. kovtool finds every frame, pairs each request with its response and counts them.
TEST(KovtoolModbus, MbpollPollingALibmodbusSlaveThroughATap) {
    const std::string python = FindProgram("python3");
    const std::string mbpoll = FindProgram("mbpoll");
    if (python.empty() || mbpoll.empty()) {
        GTEST_SKIP() << "python3 or mbpoll is not installed (scripts/bootstrap.sh installs them)";
    }
    test::TempDir dir;

    Program tap(dir / "tap", python,
                {(kToolScripts / "modbus_tap.py").string(), "--corrupt-response", "6",
                 "--split-response", "3"});
    ASSERT_TRUE(WaitFor([&] { return tap->Stdout().find("ready\n") != std::string::npos; }, 10s))
        << tap->Stderr();
    std::map<std::string, std::string> ptys = TapPaths(tap->Stdout());

    // Channel 1 (COM1) hears the master, channel 2 (COM2) the slave; COM3 hears both.
    const RecordingFolder recordings(dir);
    const auto tapFile = recordings / "tap.kov";
    const auto wireFile = recordings / "wire.kov";
    Program capture(
        dir / "capture", kKovtool,
        {"capture", "--port1", "1", "--port2", "2", "--device", "1=" + ptys["tap1"], "--device",
         "2=" + ptys["tap2"], "--line", "19200,8,E,1", "--no-detect", "-o", tapFile.string()});
    Program wire(dir / "wire", kKovtool,
                 {"capture", "--port1", "3", "--port2", "0", "--device", "3=" + ptys["wire"],
                  "--line", "19200,8,E,1", "--no-detect", "-o", wireFile.string()});
    for (Program* run : {&capture, &wire}) {
        ASSERT_TRUE(WaitFor(
            [&] { return (*run)->Stderr().find("recording to") != std::string::npos; }, 10s))
            << (*run)->Stderr();
    }

    Program slave(dir / "slave", python,
                  {(kToolScripts / "modbus_slave.py").string(), ptys["slave"], "1"});
    ASSERT_TRUE(
        WaitFor([&] { return slave->Stdout() == "ready\n" || slave->Wait(0ms) != -1; }, 10s));
    if (const int status = slave->Wait(0ms); status != -1) {
        if (test::DescribeStatus(status) == "exit 3") {
            GTEST_SKIP() << "libmodbus is not installed (scripts/bootstrap.sh installs it)";
        }
        FAIL() << "the slave ended: " << test::DescribeStatus(status) << " " << slave->Stderr();
    }

    int number = 0;
    for (const Poll& poll : kPolls) {
        std::vector<std::string> args{"-m",   "rtu", "-b", "19200", "-P",
                                      "even", "-0",  "-1", "-o",    "0.5"};
        args.insert(args.end(), poll.options.begin(), poll.options.end());
        args.push_back(ptys["master"]);
        if (poll.value != nullptr) {
            args.push_back(poll.value);
        }
        Program master(dir / ("mbpoll" + std::to_string(++number)), mbpoll, args);
        const int status = master->Wait(20s);
        const std::string said = master->Stdout() + master->Stderr();
        SCOPED_TRACE(said);
        EXPECT_EQ(test::DescribeStatus(status), "exit " + std::to_string(poll.exitStatus));
        EXPECT_NE(said.find(poll.says), std::string::npos);
    }

    // The tap ends once both captures have taken every byte it wrote to them.
    tap->Signal(SIGTERM);
    EXPECT_EQ(test::DescribeStatus(tap->Wait(20s)), "exit 0") << tap->Stderr();
    EXPECT_NE(tap->Stdout().find("drained\n"), std::string::npos);
    slave->Signal(SIGTERM);
    for (Program* run : {&capture, &wire}) {
        (*run)->Signal(SIGINT);
        EXPECT_EQ(test::DescribeStatus((*run)->Wait(20s)), "exit 0") << (*run)->Stderr();
    }

    // The deliveries were as the tap was told to make them.
    const auto tapRecords = Records(tapFile);
    EXPECT_TRUE(Has(tapRecords, "2: 01 04 04")) << "the split response";
    EXPECT_TRUE(Has(tapRecords, "2: 01 02 03 04 5A 8B")) << "the split response";
    const auto wireRecords = Records(wireFile);
    EXPECT_TRUE(Has(wireRecords, "3: 01 03 00 64 00 01 C5 D5 01 83 02 C0 F1"))
        << "a request and its response in one record";

    {
        SCOPED_TRACE("frames of the two-channel tap");
        const auto rows = ReadFrames(Kovtool(dir / "frames", {"frames", tapFile.string()}), 500);
        EXPECT_EQ(rows, ExpectedExchange("1", "2", true));
    }
    {
        SCOPED_TRACE("frames of the two-wire port");
        const auto rows =
            ReadFrames(Kovtool(dir / "wireframes", {"frames", wireFile.string()}), 500);
        EXPECT_EQ(rows, ExpectedExchange("3", "3", false));
    }
    if (const std::string tshark = FindProgram("tshark"); tshark.empty()) {
        std::cout << "tshark is not installed (scripts/bootstrap.sh installs it): the export of "
                     "the exchange is not read back\n";
    } else {
        SCOPED_TRACE("the tap's frames exported as pcapng, read by tshark as Modbus RTU");
        const auto pcapng = dir / "tap.pcapng";
        (void)Kovtool(dir / "export", {"export", "--format", "pcapng", "--protocol", "modbus-rtu",
                                       tapFile.string(), "-o", pcapng.string()});
        Program read(
            dir / "tshark", tshark,
            {"-r", pcapng.string(),   "-d", "rtacser.data,mbrtu", "-T", "fields",
             "-E", "separator=|",     "-e", "frame.number",       "-e", "frame.interface_name",
             "-e", "mbrtu.unit_id",   "-e", "modbus.func_code",   "-e", "modbus.request_frame",
             "-e", "frame.protocols", "-e", "_ws.col.Info"});
        ASSERT_EQ(test::DescribeStatus(read->Wait(60s)), "exit 0") << read->Stderr();
        std::vector<std::string> packets;
        for (const std::string& line : Split(read->Stdout(), '\n')) {
            auto cells = Split(line, '|');
            cells.resize(7);
            if (cells[2].empty()) {
                continue;  // not a frame: the ports' loss as the tap went away
            }
            // The Info column starts with what the decoder made of the frame.
            const std::string kind = cells[6].substr(0, cells[6].find(':'));
            packets.push_back(cells[0] + " " + cells[1] + " unit " + cells[2] + " function " +
                              cells[3] + " request " + cells[4] + " " + kind);
        }
        // Debian 12's tshark pairs each response with its query by unit and function. It cannot
        // tell a Write Single Register query from its response (the same eight bytes) and
        // names both "unknown"; it reads the exception response as one, unpaired.
        EXPECT_EQ(packets, (std::vector<std::string>{
                               "1 COM1 unit 1 function 3 request     Query",
                               "2 COM2 unit 1 function 3 request 1 Response",
                               "3 COM1 unit 2 function 3 request     Query",
                               "4 COM1 unit 1 function 3 request     Query",
                               "5 COM2 unit 1 function 3 request  Response",
                               "6 COM1 unit 1 function 4 request     Query",
                               "7 COM2 unit 1 function 4 request 6 Response",
                               "8 COM1 unit 1 function 6 request   unknown",
                               "9 COM2 unit 1 function 6 request   unknown",
                               "10 COM1 unit 1 function 3 request     Query",
                               "11 COM2 unit 1 function 3 request 10 Response",
                               "12 COM1 unit 1 function 1 request     Query",
                               "13 COM2 unit 1 function 1 request 12 Response",
                           }));
    }
    {
        SCOPED_TRACE("stats of the two-channel tap");
        const auto lines = Split(Kovtool(dir / "stats", {"stats", tapFile.string()}), '\n');
        std::vector<std::string> counts;
        for (const std::string& line : lines) {
            auto cells = Split(line, '\t');
            const bool heading = cells.empty() || cells[0] == "Unit" || cells[0] == "Port";
            const bool port = !cells.empty() && cells[0].rfind("COM", 0) == 0;
            if (!heading && !port && cells.size() == 7) {
                SCOPED_TRACE(line);
                // The percentiles: p50 <= p95 <= p99 <= max, each a plausible time
                double before = 0.0;
                for (std::size_t cell = 3; cell < 7; ++cell) {
                    const double time = std::strtod(cells[cell].c_str(), nullptr);
                    EXPECT_GT(time, 0.0);
                    EXPECT_LE(before, time);
                    EXPECT_LT(time, 500.0);
                    before = time;
                }
                cells.resize(3);
            } else if (!heading && !port && cells.size() >= 11) {
                SCOPED_TRACE(line);
                // min <= median <= max, each a plausible time
                const double min = std::strtod(cells[8].c_str(), nullptr);
                const double median = std::strtod(cells[9].c_str(), nullptr);
                const double max = std::strtod(cells[10].c_str(), nullptr);
                EXPECT_GT(min, 0.0);
                EXPECT_LE(min, median);
                EXPECT_LE(median, max);
                EXPECT_LT(max, 500.0);
                cells.resize(8);
            } else if (!heading && !port) {
                cells.resize(8);  // no response times at all
            } else if (port) {
                cells.resize(3);  // port, bytes, frames; the rates depend on the run's pace
            }
            std::string kept;
            for (const std::string& cell : cells) {
                kept += (kept.empty() ? "" : "\t") + cell;
            }
            counts.push_back(kept);
        }
        EXPECT_EQ(counts, (std::vector<std::string>{
                              "Unit\tFunction\tRequests\tResponses\tExceptions\tCRC errors\tNo "
                              "response\tUnexpected\tResponse min ms\tmedian ms\tmax ms",
                              "1\tRead Coils\t1\t1\t0\t1\t0\t0",
                              "1\tRead Holding Registers\t3\t3\t1\t0\t0\t0",
                              "1\tRead Input Registers\t1\t1\t0\t0\t0\t0",
                              "1\tWrite Single Register\t1\t1\t0\t0\t0\t0",
                              "2\tRead Holding Registers\t1\t0\t0\t0\t1\t0",
                              "",
                              "Port\tBytes\tFrames\tBytes/s\tFrames/s\tBad checks",
                              "COM1\t56\t7",
                              "COM2\t47\t6",
                              "",
                              "Unit\tFunction\tTimes\tResponse p50 ms\tp95 ms\tp99 ms\tmax ms",
                              "1\tRead Coils\t1",
                              "1\tRead Holding Registers\t3",
                              "1\tRead Input Registers\t1",
                              "1\tWrite Single Register\t1",
                          }));
    }
}

// pymodbus, master and slave, through the tap: every function a bus carries besides plain reads
// and writes (Read Device Identification, Diagnostics, Report Server ID, the event counter and
// log, Mask Write, Read/Write Multiple) is cut whole, read by its own rules and paired; none is
// called bad.
TEST(KovtoolModbus, PymodbusAsksEveryFunctionABusCarries) {
    // Debian's Python, which Debian's pymodbus is installed for (not another one on the PATH).
    const std::string python = "/usr/bin/python3";
    if (!std::filesystem::exists(python)) {
        GTEST_SKIP() << "python3 is not installed (scripts/bootstrap.sh installs it)";
    }
    test::TempDir dir;
    Program tap(dir / "tap", python, {(kToolScripts / "modbus_tap.py").string()});
    ASSERT_TRUE(WaitFor([&] { return tap->Stdout().find("ready\n") != std::string::npos; }, 10s))
        << tap->Stderr();
    std::map<std::string, std::string> ptys = TapPaths(tap->Stdout());
    const RecordingFolder recordings(dir);
    const auto tapFile = recordings / "pymodbus.kov";
    Program capture(
        dir / "capture", kKovtool,
        {"capture", "--port1", "1", "--port2", "2", "--device", "1=" + ptys["tap1"], "--device",
         "2=" + ptys["tap2"], "--line", "19200,8,E,1", "--no-detect", "-o", tapFile.string()});
    ASSERT_TRUE(
        WaitFor([&] { return capture->Stderr().find("recording to") != std::string::npos; }, 10s))
        << capture->Stderr();
    Program exchange(
        dir / "exchange", python,
        {(kToolScripts / "pymodbus_exchange.py").string(), ptys["master"], ptys["slave"]});
    const int status = exchange->Wait(60s);
    if (test::DescribeStatus(status) == "exit 3") {
        GTEST_SKIP() << "pymodbus is not installed (scripts/bootstrap.sh installs it)";
    }
    ASSERT_EQ(test::DescribeStatus(status), "exit 0") << exchange->Stderr();
    EXPECT_EQ(exchange->Stdout(),
              "Read Device Identification ok\nReturn Query Data ok\nReturn Bus Message Count ok\n"
              "Report Server ID ok\nRead Exception Status ok\nGet Comm Event Counter ok\n"
              "Get Comm Event Log ok\nMask Write Register ok\nRead/Write Multiple Registers ok\n"
              "done\n");
    tap->Signal(SIGTERM);
    EXPECT_EQ(test::DescribeStatus(tap->Wait(20s)), "exit 0") << tap->Stderr();
    capture->Signal(SIGINT);
    EXPECT_EQ(test::DescribeStatus(capture->Wait(20s)), "exit 0") << capture->Stderr();

    std::vector<std::string> got;
    for (const FrameRow& row :
         ReadFrames(Kovtool(dir / "frames", {"frames", tapFile.string()}), 1000)) {
        got.push_back(row.port + " | " + row.summary + " | " + row.status +
                      (row.answered ? " | answered" : ""));
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{
                  "1 | Read Device Identification unit 1, basic from VendorName |  | answered",
                  "2 | unit 1: VendorName \"Korvane\", ProductCode \"KV\", MajorMinorRevision "
                  "\"1.0\" |  | answered",
                  "1 | Diagnostics unit 1, Return Query Data: 0x1234 |  | answered",
                  "2 | Diagnostics unit 1, Return Query Data: 0x1234 |  | answered",
                  "1 | Diagnostics unit 1, Return Bus Message Count: 0x0000 |  | answered",
                  "2 | Diagnostics unit 1, Return Bus Message Count: 0x0000 |  | answered",
                  "1 | Report Server ID unit 1 |  | answered",
                  "2 | unit 1: server ID \"Korvane-KV-1.0\\xFF\" |  | answered",
                  "1 | Read Exception Status unit 1 |  | answered",
                  "2 | unit 1: status 0x00 |  | answered",
                  "1 | Get Comm Event Counter unit 1 |  | answered",
                  "2 | unit 1: status 0x0000, event count 0 |  | answered",
                  "1 | Get Comm Event Log unit 1 |  | answered",
                  "2 | unit 1: status 0x0000, event count 0, message count 0 |  | answered",
                  "1 | Mask Write Register unit 1, 0x0001 AND 0x00F2 OR 0x0025 |  | answered",
                  "2 | Mask Write Register unit 1, 0x0001 AND 0x00F2 OR 0x0025 |  | answered",
                  "1 | Read/Write Multiple Registers unit 1, read 0x0000 x 2, write 0x0005 x 2: "
                  "0x0001, 0x0002 |  | answered",
                  "2 | unit 1: 0x0011, 0x0017 |  | answered",
              }));
}

// NMEA sentences written to a port in pieces as a receiver's adapter delivers them: a good one
// split over two records, one whose checksum is wrong, two in one record, and one without a
// checksum.
TEST(KovtoolNmea, SentencesAcrossRecordsAndTheirChecksums) {
    test::TempDir dir;
    test::PseudoTerminal gps;
    const RecordingFolder recordings(dir);
    const auto file = recordings / "gps.kov";
    Program capture(dir / "capture", kKovtool,
                    {"capture", "--port1", "4", "--port2", "0", "--device", "4=" + gps.SlavePath(),
                     "--line", "4800,8,N,1", "--no-detect", "--live", "-o", file.string()});
    ASSERT_TRUE(
        WaitFor([&] { return capture->Stderr().find("recording to") != std::string::npos; }, 10s))
        << capture->Stderr();
    const std::vector<std::string> pieces = {
        "$GPGLL,4916.45,N,123",  // the first half of a good sentence
        "11.12,W,225444,A*31\r\n",
        "$GPGLL,4916.45,N,12311.12,W,225444,A*32\r\n",  // its checksum is 0x31
        "$GPZDA,201530.00,04,07,2002,00,00*60\r\n$HEHDT,274.07,T*19\r\n",
        "$PGRMT,GPS 18x,P,P,R,R,P,C,30,R\r\n",  // proprietary, no checksum
    };
    long rows = 0;
    for (const std::string& piece : pieces) {
        ASSERT_TRUE(gps.WriteAll(piece.data(), piece.size()));
        // Each piece is a record of its own: the next is written once the capture shows it.
        ++rows;
        ASSERT_TRUE(WaitFor(
            [&] {
                const std::string live = capture->Stdout();
                return std::count(live.begin(), live.end(), '\n') == rows;
            },
            10s))
            << capture->Stdout();
    }
    capture->Signal(SIGINT);
    ASSERT_EQ(test::DescribeStatus(capture->Wait(20s)), "exit 0") << capture->Stderr();
    EXPECT_EQ(Records(file).size(), pieces.size());

    std::vector<std::string> got;
    for (const std::string& line :
         Split(Kovtool(dir / "frames", {"frames", "--protocol", "nmea", file.string()}), '\n')) {
        auto cells = Split(line, '\t');
        cells.resize(8);
        got.push_back(cells[0] + " | " + cells[3] + " | " + cells[5] + " | " + cells[6]);
    }
    EXPECT_EQ(got,
              (std::vector<std::string>{
                  "4 | 41 | talker GP, sentence GLL, 6 fields: 4916.45,N,12311.12,W,225444,A | ",
                  "4 | 41 | talker GP, sentence GLL, 6 fields: 4916.45,N,12311.12,W,225444,A | "
                  "checksum bad",
                  "4 | 38 | talker GP, sentence ZDA, 6 fields: 201530.00,04,07,2002,00,00 | ",
                  "4 | 20 | talker HE, sentence HDT, 2 fields: 274.07,T | ",
                  "4 | 33 | proprietary GRMT, 9 fields: GPS 18x,P,P,R,R,P,C,30,R | ",
              }));
}

}  // namespace
}  // namespace korvane
