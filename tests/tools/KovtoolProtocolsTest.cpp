// DNP3, Modbus ASCII, IEC 60870-5-101 and -103, BACnet MS/TP and a described SLIP framing through
// a pty tap: a
// script plays a master and an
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
    const char* dissector;  // for -d rtacser.data,...; none for a link type of its own
    std::vector<std::string> tsharkArgs;
    std::vector<Expected> frames;
    const char* trigger;  // what the capture's trigger on a bad check says of the damaged frame
    const char* script = nullptr;        // the script's exchange, where not the protocol's name
    std::vector<std::string> options{};  // given to each kovtool command after the protocol
    // Each request is answered by the frame after it: both rows tell the response time.
    bool paired = false;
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

// Neither of tshark's FT 1.2 dissectors checks the checksum: it tells the byte the frame carries
// (the damaged frame's still says what the undamaged one added up to).
// The frame's start, primary, FCB, FCV, the primary's or the secondary's function, link address,
// then the ASDU's type, cause, common address and first object's address, and the checksum.
const std::vector<std::string> kIec101Fields{"-e", "iec60870_101.header",
                                             "-e", "iec60870_101.ctrl_prm",
                                             "-e", "iec60870_101.ctrl_fcb",
                                             "-e", "iec60870_101.ctrl_fcv",
                                             "-e", "iec60870_101.ctrl_func_pri_to_sec",
                                             "-e", "iec60870_101.ctrl_func_sec_to_pri",
                                             "-e", "iec60870_101.linkaddr",
                                             "-e", "iec60870_asdu.typeid",
                                             "-e", "iec60870_asdu.causetx",
                                             "-e", "iec60870_asdu.addr",
                                             "-e", "iec60870_asdu.ioa",
                                             "-e", "iec60870_101.checksum"};

const std::string kPoll = "Primary Request Class 1 Data FCB ";
const std::string kRespond = "Secondary User Data Respond ACD ";
const std::string kInterrogation = "C_IC_NA_1 Interrogation command, 1 object, COT Activation";
const std::string kPoint =
    "M_SP_NA_1 Single-point information, 1 object, COT Interrogated by station interrogation "
    "(20), CA 1, IOA ";

// Station 3: the checksums are the sums of control, address and ASDU, added up by hand.
const Exchange kIec101{
    "iec101",
    "",
    "iec60870_101",
    kIec101Fields,
    {
        {"1", "Primary Request Link Status FCB 0 FCV 0, address 3", "", "0x10|1|0|0|9||3|||||0x4c"},
        {"2", "Secondary Link Status ACD 0 DFC 0, address 3", "", "0x10|0||||11|3|||||0x0e"},
        {"1", "Primary Reset Remote Link FCB 0 FCV 0, address 3", "", "0x10|1|0|0|0||3|||||0x43"},
        {"2", "Secondary ACK ACD 0 DFC 0, address 3", "", "0x10|0||||0|3|||||0x03"},
        {"1",
         "Primary User Data Confirm FCB 1 FCV 1, address 3: " + kInterrogation +
             " (6), CA 1, IOA 0",
         "", "0x68,0x68|1|1|1|3||3|100|6|1|0|0xf6"},
        {"2", "Single character E5 (acknowledgement)", "", "0xe5|||||||||||"},
        {"1", kPoll + "1 FCV 1, address 3", "", "0x10|1|1|1|10||3|||||0x7d"},
        {"2", kRespond + "1 DFC 0, address 3: " + kInterrogation + " confirmation (7), CA 1, IOA 0",
         "", "0x68,0x68|0||||8|3|100|7|1|0|0xac"},
        {"1", kPoll + "0 FCV 1, address 3", "", "0x10|1|0|1|10||3|||||0x5d"},
        // The script changes the IOA's low byte from 64 to 65: the sum, 87, is now 88.
        {"2", kRespond + "0 DFC 0, address 3: " + kPoint + "101", "checksum bad (expected 88)",
         "0x68,0x68|0||||8|3|1|20|1|101|0x87"},
        {"1", kPoll + "0 FCV 1, address 3", "", "0x10|1|0|1|10||3|||||0x5d"},
        {"2", kRespond + "0 DFC 0, address 3: " + kPoint + "100", "",
         "0x68,0x68|0||||8|3|1|20|1|100|0x87"},
        {"1", "Primary Request Class 2 Data FCB 0 FCV 1, address 3", "",
         "0x10|1|0|1|11||3|||||0x5e"},
        {"2", "Secondary NACK No Data ACD 0 DFC 0, address 3", "", "0x10|0||||9|3|||||0x0c"},
    },
    "trigger: CRC bad on COM2 (record ",
    nullptr,
    {},
    true,
};

// Replaces the first `from` in `text` by `to`, where there is one.
void Replace(std::string& text, const std::string& from, const std::string& to) {
    if (const auto at = text.find(from); at != std::string::npos) {
        text.replace(at, from.size(), to);
    }
}

// The same exchange with link addresses of two bytes (station 0x0203 = 515), told to tshark by
// its preference: each checksum adds the address's second byte, 02.
Exchange Iec101TwoByteAddresses() {
    Exchange exchange = kIec101;
    exchange.script = "iec101-2";
    exchange.paired = true;
    exchange.options = {"--link-address", "2"};
    exchange.tsharkArgs.insert(exchange.tsharkArgs.begin(),
                               {"-o", "iec60870_101.linkaddr_len:2 octet"});
    const char* checksums[] = {"0x4e", "0x10", "0x45", "0x05", "0xf8", "",     "0x7f",
                               "0xae", "0x5f", "0x89", "0x5f", "0x89", "0x60", "0x0e"};
    for (std::size_t index = 0; index < exchange.frames.size(); ++index) {
        Expected& frame = exchange.frames[index];
        Replace(frame.summary, "address 3", "address 515");
        // The link address is the seventh field.
        auto fields = Cells(frame.fields, '|');
        if (fields.size() > 6 && fields[6] == "3") {
            fields[6] = "515";
        }
        if (*checksums[index] != '\0') {
            fields.back() = checksums[index];
        }
        frame.fields.clear();
        for (std::size_t field = 0; field < fields.size(); ++field) {
            frame.fields += (field == 0 ? "" : "|") + fields[field];
        }
        Replace(frame.status, "(expected 88)", "(expected 8A)");
    }
    return exchange;
}
const Exchange kIec101TwoByteAddresses = Iec101TwoByteAddresses();

const std::string kClass1 = "Primary Request Class 1 Data FCB 0 FCV 1, address 5";
const std::string kMessage =
    "Secondary User Data Respond ACD 1 DFC 0, address 5: Time-tagged message, SQ 1, 1 object, COT "
    "Spontaneous (1), CA 5, FUN 160 INF 16";

// Relay 5. The frame's start, primary, FCB, FCV, the primary's or the secondary's function, link
// address, the ASDU's type and cause (of the control or the monitor direction), common address,
// function type, information number, and the checksum.
const Exchange kIec103{
    "iec103",
    "",
    "iec60870_5_103",
    {"-e", "iec60870_5_103.header",
     "-e", "iec60870_5_103.ctrl_prm",
     "-e", "iec60870_5_103.ctrl_fcb",
     "-e", "iec60870_5_103.ctrl_fcv",
     "-e", "iec60870_5_103.ctrl_func_pri_to_sec",
     "-e", "iec60870_5_103.ctrl_func_sec_to_pri",
     "-e", "iec60870_5_103.linkaddr",
     "-e", "iec60870_5_103.asdu_typeid_ctrl",
     "-e", "iec60870_5_103.asdu_typeid_mon",
     "-e", "iec60870_5_103.cot_ctrl",
     "-e", "iec60870_5_103.cot_mon",
     "-e", "iec60870_5_103.asdu_address",
     "-e", "iec60870_5_103.func_type",
     "-e", "iec60870_5_103.info_num",
     "-e", "iec60870_5_103.checksum"},
    {
        {"1", "Primary Reset Remote Link FCB 0 FCV 0, address 5", "",
         "0x10|1|0|0|0||5||||||||0x45"},
        {"2", "Secondary ACK ACD 1 DFC 0, address 5", "", "0x10|0||||0|5||||||||0x25"},
        {"1",
         "Primary User Data Confirm FCB 1 FCV 1, address 5: General interrogation, SQ 1, 1 "
         "object, COT General interrogation (9), CA 5, FUN 255 INF 0",
         "", "0x68,0x68|1|1|1|3||5|0x07||0x09||5|255|0|0x37"},
        {"2", "Single character E5 (acknowledgement)", "", "0xe5||||||||||||||"},
        {"1", kClass1, "", "0x10|1|0|1|10||5||||||||0x5f"},
        // The script changes the time's minutes from 0C to 0D: the sum, B4, is now B5.
        {"2", kMessage, "checksum bad (expected B5)",
         "0x68,0x68|0||||8|5||0x01||0x01|5|160|16|0xb4"},
        {"1", kClass1, "", "0x10|1|0|1|10||5||||||||0x5f"},
        {"2", kMessage, "", "0x68,0x68|0||||8|5||0x01||0x01|5|160|16|0xb4"},
        {"1", "Primary Request Class 1 Data FCB 1 FCV 1, address 5", "",
         "0x10|1|1|1|10||5||||||||0x7f"},
        {"2",
         "Secondary User Data Respond ACD 0 DFC 0, address 5: General interrogation termination, "
         "SQ 1, 1 object, COT Termination of general interrogation (10), CA 5, FUN 255 INF 0",
         "", "0x68,0x68|0||||8|5||0x08||0x0a|5|255|0|0xce"},
        {"1", "Primary Request Class 2 Data FCB 0 FCV 1, address 5", "",
         "0x10|1|0|1|11||5||||||||0x60"},
        {"2", "Secondary NACK No Data ACD 0 DFC 0, address 5", "", "0x10|0||||9|5||||||||0x0e"},
    },
    "trigger: CRC bad on COM2 (record ",
    nullptr,
    {},
    true,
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

// Stations 1 and 3 pass the token and read a property of each other; its own link type needs
// no Decode As. The frame's type, destination, source, length, then the checksum status of its
// header and of its data (1 good, 0 bad), then the BACnet APDU's type and confirmed service
// (12, ReadProperty) where it carries one.
const Exchange kMstp{
    "mstp",
    "",
    "",
    {"-e", "mstp.frame_type", "-e", "mstp.dst", "-e", "mstp.src", "-e", "mstp.len", "-e",
     "mstp.checksum.status", "-e", "bacapp.type", "-e", "bacapp.confirmed_service"},
    {
        {"1", "Poll For Master from 1 to 3", "", "1|3|1|0|1||"},
        {"2", "Reply To Poll For Master from 3 to 1", "", "2|1|3|0|1||"},
        {"1", "Token from 1 to 3", "", "0|3|1|0|1||"},
        // The script changes the data's last byte from 55 to 54: the frame still carries A5 81,
        // the CRC of the data it had; the data that came make 902C (by the bit-at-a-time CRC of
        // serial_exchange.py, sent 2C 90).
        {"2", "BACnet Data Expecting Reply from 3 to 1, 13 bytes", "data CRC bad (expected 2C 90)",
         "5|1|3|13|1,0|0|12"},
        {"2", "BACnet Data Expecting Reply from 3 to 1, 13 bytes", "", "5|1|3|13|1,1|0|12"},
        {"1", "BACnet Data Not Expecting Reply from 1 to 3, 19 bytes", "", "6|3|1|19|1,1|3|12"},
        {"2", "Token from 3 to 1", "", "0|1|3|0|1||"},
        {"1", "BACnet Data Expecting Reply from 1 to 3, 13 bytes", "", "5|3|1|13|1,1|0|12"},
        {"2", "Reply Postponed from 3 to 1", "", "7|1|3|0|1||"},
        {"1", "Test Request from 1 to 3, 2 bytes", "", "3|3|1|2|1,1||"},
        {"2", "Test Response from 3 to 1, 2 bytes", "", "4|1|3|2|1,1||"},
    },
    "trigger: CRC bad on COM2 (record ",
};

void PrintTo(const Exchange* exchange, std::ostream* out) {
    *out << (exchange->script != nullptr ? exchange->script : exchange->protocol);
}

// A kovtool command's arguments: the command, how it is told the protocol, then the rest.
std::vector<std::string> Command(const std::vector<std::string>& protocol,
                                 std::vector<std::string> head,
                                 const std::vector<std::string>& rest) {
    head.insert(head.end(), protocol.begin(), protocol.end());
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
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
                              {(kToolScripts / "serial_exchange.py").string(),
                               exchange.script != nullptr ? exchange.script : exchange.protocol},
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
    protocol.insert(protocol.end(), exchange.options.begin(), exchange.options.end());
    if (*exchange.spec != '\0') {
        const auto spec = dir.path() / "framing.txt";
        std::ofstream(spec) << exchange.spec;
        protocol = {"--frame-spec", spec.string()};
    }
    const auto capture = dir.path() / "exchange.kov";
    test::ChildProcess kovtool(
        kKovtool,
        Command(protocol,
                {"capture", "--port1", "1", "--port2", "2", "--device", "1=" + ptys["tap1"],
                 "--device", "2=" + ptys["tap2"], "--line", "9600,8,N,1", "--no-detect"},
                {"--trigger", "status=crc", "-o", capture.string()}),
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
        for (const std::string& line : Lines(test::RunProgram(
                 scratch("frames"), kKovtool, Command(protocol, {"frames"}, {capture.string()})))) {
            auto cells = Cells(line, '\t');
            cells.resize(8);
            rows.push_back(cells[0] + " | " + cells[5] + " | " + cells[6]);
            if (exchange.paired) {
                EXPECT_FALSE(cells[7].empty()) << "no response time: " << line;
            }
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
        for (const std::string& line : Lines(test::RunProgram(
                 scratch("stats"), kKovtool, Command(protocol, {"stats"}, {capture.string()})))) {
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
                           Command(protocol, {"export", "--format", "pcapng"},
                                   {capture.string(), "-o", pcapng.string()}));
    std::vector<std::string> args{"-r", pcapng.string(), "-T", "fields",
                                  "-E", "separator=|",   "-e", "frame.interface_name"};
    if (*exchange.dissector != '\0') {
        args.insert(args.begin() + 2, {"-d", std::string("rtacser.data,") + exchange.dissector});
    }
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

std::string TestName(const testing::TestParamInfo<const Exchange*>& info) {
    const std::string name =
        info.param->script != nullptr ? info.param->script : info.param->protocol;
    const std::map<std::string, std::string> names{
        {"dnp3", "Dnp3"},     {"modbus-ascii", "ModbusAscii"},
        {"iec101", "Iec101"}, {"iec101-2", "Iec101TwoByteAddresses"},
        {"iec103", "Iec103"}, {"slip", "Slip"},
        {"mstp", "Mstp"}};
    return names.at(name);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, KovtoolProtocols,
                         testing::Values(&kDnp3, &kModbusAscii, &kIec101, &kIec101TwoByteAddresses,
                                         &kIec103, &kSlip, &kMstp),
                         TestName);

}  // namespace
}  // namespace korvane
