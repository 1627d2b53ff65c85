// DNP3, Modbus ASCII and a described SLIP framing through a pty tap: a script plays a master and an
// outstation writing real frames (tests/tools/serial_exchange.py, one frame damaged on the line),
// kovtool capture records both directions (its trigger on a bad check fires on the damaged frame),
// and kovtool frames, stats and export read them; tshark reads the export and its decoding of each
// frame (addresses, functions, check status) agrees with ours.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <map>
#include <sstream>

#include "ChildProcess.h"
#include "FileImage.h"
#include "OtherPrograms.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using test::FindProgram;
using test::Lines;
using test::WaitFor;

const std::string kKovtool = KOVTOOL_PROGRAM;
const std::filesystem::path kToolScripts = KOVTOOL_TEST_SCRIPTS;

std::vector<std::string> Cells(const std::string& line, char separator) {
    std::vector<std::string> cells;
    std::istringstream in(line);
    for (std::string cell; std::getline(in, cell, separator);) {
        cells.push_back(cell);
    }
    if (!line.empty() && line.back() == separator) {
        cells.emplace_back();
    }
    return cells;
}

// One frame of the exchange as the script writes it: what our rows say and what tshark's fields
// say, both written out by hand from the frames the script makes.
struct Expected {
    std::string port;     // and tshark's interface, "COM" and the port
    std::string summary;  // kovtool frames' Summary cell
    std::string status;   // and its Status cell
    std::string fields;   // tshark's fields, '|' between them
};

struct Exchange {
    const char* protocol;   // the script's name of it, and kovtool's but for a described one
    const char* spec;       // a described framing's description; kovtool reads it by --frame-spec
    const char* dissector;  // for -d rtacser.data,...
    std::vector<std::string> tsharkArgs;
    std::vector<Expected> frames;
    const char* trigger;  // what the capture's trigger on a bad check says of the damaged frame
};

const std::string kRead = "Unconfirmed User Data from master 1024 to 1, transport FIR FIN seq 0: ";
const std::string kAnswer = "Unconfirmed User Data from outstation 1 to 1024, transport FIR FIN ";

const Exchange kDnp3{
    "dnp3",
    "",
    "dnp3",
    // source, destination, direction, primary, its function or the secondary's, the header's
    // CRC status and each data block's (1 good, 0 bad), the application's function
    {"-e", "dnp3.src", "-e", "dnp3.dst", "-e", "dnp3.ctl.dir", "-e", "dnp3.ctl.prm", "-e",
     "dnp3.ctl.prifunc", "-e", "dnp3.ctl.secfunc", "-e", "dnp.hdr.CRC.status", "-e",
     "dnp.data_chunk.CRC.status", "-e", "dnp3.al.func"},
    {
        {"1", "Request Link Status from master 1024 to 1", "", "1024|1|1|1|9||1||"},
        {"2", "Link Status from outstation 1 to 1024", "", "1|1024|0|0||11|1||"},
        {"1", "Reset Link States from master 1024 to 1", "", "1024|1|1|1|0||1||"},
        {"2", "ACK from outstation 1 to 1024", "", "1|1024|0|0||0|1||"},
        {"1", kRead + "Read seq 1 g60v1 q06", "", "1024|1|1|1|4||1|1|1"},
        {"2", kAnswer + "seq 1: Response seq 1 IIN 0000 g30v2 q00 0-2, ...",
         "CRC bad in block 2 of 2", "1|1024|0|1|4||1|1,0|"},
        {"1", kRead + "Read seq 1 g60v1 q06", "", "1024|1|1|1|4||1|1|1"},
        {"2", kAnswer + "seq 1: Response seq 1 IIN 0000 g30v2 q00 0-2, ...", "",
         "1|1024|0|1|4||1|1,1|129"},
        {"1",
         "Unconfirmed User Data from master 1024 to 1, transport FIR FIN seq 2: Select seq 2 "
         "g12v1 q17 count 1, ...",
         "", "1024|1|1|1|4||1|1,1|3"},
        {"2", kAnswer + "seq 3: Response seq 2 IIN 0000 g12v1 q17 count 1, ...", "",
         "1|1024|0|1|4||1|1,1|129"},
        {"2", kAnswer + "seq 4: Unsolicited Response seq 3 IIN 8000", "", "1|1024|0|1|4||1|1|130"},
    },
    "trigger: CRC bad on COM2 (record ",
};

// Exported as the Modbus RTU frames that say the same: tshark checks their CRCs when told to.
const Exchange kModbusAscii{
    "modbus-ascii",
    "",
    "mbrtu",
    // unit, function, CRC status (1 good, 0 bad), exception code
    {"-o", "mbrtu.crc_verification:TRUE", "-e", "mbrtu.unit_id", "-e", "modbus.func_code", "-e",
     "mbrtu.crc16.status", "-e", "modbus.exception_code"},
    {
        {"1", "Read Holding Registers unit 17, 0x006B x 3", "", "17|3|1|"},
        {"2", "unit 17: 0xAE41, 0x5652, 0x4340", "", "17|3|1|"},
        {"1", "Write Single Register unit 17, 0x0001 = 0x0003", "", "17|6|1|"},
        // The script changes the address's first digit from 0 to 7: the LRC, 11+06+00+01+00+03
        // = 1B so E5, should now be 11+06+70+01+00+03 = 8B so 75.
        {"2", "Write Single Register unit 17, 0x7001 = 0x0003", "LRC bad (expected 75)", "17|6|0|"},
        {"1", "Read Holding Registers unit 17, 0x0064 x 1", "", "17|3|1|"},
        {"2", "unit 17: exception 2 Illegal Data Address (Read Holding Registers)", "exception",
         "17|3|1|2"},
        {"1", "Write Multiple Registers unit 17, 0x0001 x 2: 0x000A, 0x0102", "", "17|16|1|"},
        {"2", "Write Multiple Registers unit 17, 0x0001 x 2", "", "17|16|1|"},
    },
    "trigger: CRC bad from unit 17 function 6 on COM2 (record ",
};

// SLIP frames of a payload and its sum-8, described: each exported as its payload.
const Exchange kSlip{
    "slip",
    "# SLIP, a sum of the payload after it\nstuffing slip\ncheck sum-8\n",
    "data",
    {"-e", "data.data"},
    {
        {"1", "payload 01 C0 02, sum-8 C3 good", "", "01c002"},
        {"2", "payload DB 10, sum-8 EB good", "", "db10"},
        {"1", "payload 05, sum-8 05 good", "", "05"},
        // 11 22 went with the sum 33; its 22 came as 23.
        {"2", "payload 11 23, sum-8 33 bad", "sum-8 bad (expected 34)", "1123"},
    },
    "trigger: CRC bad on COM2 (record ",
};

void PrintTo(const Exchange* exchange, std::ostream* out) {
    *out << exchange->protocol;
}

class KovtoolProtocols : public testing::TestWithParam<const Exchange*> {};

TEST_P(KovtoolProtocols, FramesStatsAndTsharkAgreeOnACaptureThroughATap) {
    const Exchange& exchange = *GetParam();
    const std::string python = FindProgram("python3");
    if (python.empty()) {
        GTEST_SKIP() << "python3 is not installed (scripts/bootstrap.sh installs it)";
    }
    const test::TempDir dir;
    auto scratch = [&](const std::string& name) {
        std::filesystem::create_directories(dir.path() / name);
        return dir.path() / name;
    };
    test::ChildProcess script(python,
                              {(kToolScripts / "serial_exchange.py").string(), exchange.protocol},
                              scratch("script"));
    ASSERT_TRUE(WaitFor([&] { return script.Stdout().find("ready\n") != std::string::npos; }, 10s))
        << script.Stderr();
    std::map<std::string, std::string> ptys;
    for (const std::string& line : Lines(script.Stdout())) {
        const auto cells = Cells(line, ' ');
        if (cells.size() == 2) {
            ptys[cells[0]] = cells[1];
        }
    }
    // How kovtool is told the protocol.
    std::vector<std::string> protocol{"--protocol", exchange.protocol};
    if (*exchange.spec != '\0') {
        const auto spec = dir.path() / "framing.txt";
        std::ofstream(spec) << exchange.spec;
        protocol = {"--frame-spec", spec.string()};
    }
    auto with = [&](std::vector<std::string> args, const std::filesystem::path& file) {
        args.insert(args.begin() + 1, protocol.begin(), protocol.end());
        args.push_back(file.string());
        return args;
    };
    const auto capture = dir.path() / "exchange.kov";
    test::ChildProcess kovtool(kKovtool,
                               with({"capture", "--port1", "1", "--port2", "2", "--device",
                                     "1=" + ptys["tap1"], "--device", "2=" + ptys["tap2"], "--line",
                                     "9600,8,N,1", "--no-detect", "--trigger", "status=crc", "-o"},
                                    capture),
                               scratch("capture"));
    ASSERT_TRUE(
        WaitFor([&] { return kovtool.Stderr().find("recording to") != std::string::npos; }, 10s))
        << kovtool.Stderr();
    script.Signal(SIGUSR1);
    EXPECT_EQ(test::DescribeStatus(script.Wait(30s)), "exit 0") << script.Stderr();
    EXPECT_NE(script.Stdout().find("done\n"), std::string::npos);
    kovtool.Signal(SIGINT);
    ASSERT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    // The damaged frame fires the capture's trigger on a bad check, and only it.
    EXPECT_NE(kovtool.Stderr().find(exchange.trigger), std::string::npos) << kovtool.Stderr();
    EXPECT_NE(kovtool.Stderr().find("1 trigger fired"), std::string::npos) << kovtool.Stderr();

    {
        SCOPED_TRACE("kovtool frames");
        std::vector<std::string> rows;
        for (const std::string& line :
             Lines(test::RunProgram(scratch("frames"), kKovtool, with({"frames"}, capture)))) {
            auto cells = Cells(line, '\t');
            cells.resize(8);
            rows.push_back(cells[0] + " | " + cells[5] + " | " + cells[6]);
        }
        std::vector<std::string> expected;
        for (const Expected& frame : exchange.frames) {
            expected.push_back(frame.port + " | " + frame.summary + " | " + frame.status);
        }
        EXPECT_EQ(rows, expected);
    }
    {
        SCOPED_TRACE("kovtool stats: frames and bad checks per port");
        std::vector<std::string> ports;
        for (const std::string& line :
             Lines(test::RunProgram(scratch("stats"), kKovtool, with({"stats"}, capture)))) {
            const auto cells = Cells(line, '\t');
            if (cells.size() == 6 && cells[0].rfind("COM", 0) == 0) {
                ports.push_back(cells[0] + " " + cells[2] + " " + cells[5]);
            }
        }
        std::map<std::string, int> frames;
        for (const Expected& frame : exchange.frames) {
            ++frames[frame.port];
        }
        EXPECT_EQ(ports, (std::vector<std::string>{"COM1 " + std::to_string(frames["1"]) + " 0",
                                                   "COM2 " + std::to_string(frames["2"]) + " 1"}));
    }
    const std::string tshark = FindProgram("tshark");
    if (tshark.empty()) {
        std::cout << "tshark is not installed (scripts/bootstrap.sh installs it): the export is "
                     "not read back\n";
        return;
    }
    SCOPED_TRACE("the export read by tshark");
    const auto pcapng = dir.path() / "exchange.pcapng";
    (void)test::RunProgram(scratch("export"), kKovtool,
                           with({"export", "--format", "pcapng", "-o", pcapng.string()}, capture));
    std::vector<std::string> args{"-r", pcapng.string(),
                                  "-d", std::string("rtacser.data,") + exchange.dissector,
                                  "-T", "fields",
                                  "-E", "separator=|",
                                  "-e", "frame.interface_name"};
    args.insert(args.end(), exchange.tsharkArgs.begin(), exchange.tsharkArgs.end());
    std::vector<std::string> packets;
    for (const std::string& line : Lines(test::RunProgram(scratch("tshark"), tshark, args))) {
        // A packet with no field at all is no frame: the ports' loss as the script went away.
        const std::size_t bar = line.find('|');
        if (bar != std::string::npos && line.find_first_not_of('|', bar) != std::string::npos) {
            packets.push_back(line);
        }
    }
    std::vector<std::string> expected;
    for (const Expected& frame : exchange.frames) {
        expected.push_back("COM" + frame.port + "|" + frame.fields);
    }
    EXPECT_EQ(packets, expected);
}

// A wrong description is refused before the capture is read, naming its file, line and setting.
TEST(KovtoolFrameSpec, AWrongDescriptionIsNamedByFileLineAndSetting) {
    const test::TempDir dir;
    const auto spec = dir.path() / "framing.txt";
    std::ofstream(spec) << "# ours\nstuffing slip\ncheck CRC-16/MODBUS order=sideways\n";
    const struct {
        std::vector<std::string> args;
        std::string problem;
    } cases[] = {
        {{"frames", "--frame-spec", spec.string(), "none.kov"},
         spec.string() + ": line 3: check: order takes big or little"},
        {{"export", "--format", "pcapng", "--frame-spec", spec.string(), "none.kov", "-o", "x"},
         spec.string() + ": line 3: check: order takes big or little"},
        {{"stats", "--frame-spec", (dir.path() / "missing.txt").string(), "none.kov"},
         "--frame-spec: cannot read " + (dir.path() / "missing.txt").string()},
        {{"frames", "--protocol", "custom", "none.kov"},
         "--protocol custom takes --frame-spec FILE"},
    };
    for (const auto& c : cases) {
        test::ChildProcess kovtool(kKovtool, c.args, dir.path());
        EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 2") << c.args[0];
        EXPECT_NE(kovtool.Stderr().find(c.problem), std::string::npos) << kovtool.Stderr();
    }
}

INSTANTIATE_TEST_SUITE_P(Exchanges, KovtoolProtocols,
                         testing::Values(&kDnp3, &kModbusAscii, &kSlip), [](const auto& info) {
                             const std::string protocol = info.param->protocol;
                             return std::string(protocol == "dnp3"   ? "Dnp3"
                                                : protocol == "slip" ? "Slip"
                                                                     : "ModbusAscii");
                         });

}  // namespace
}  // namespace korvane
