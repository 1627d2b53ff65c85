// kovtool export and dump --format csv, read back by the programs that are meant to read them:
// Debian's tshark for pcapng, Python's csv module for CSV.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>

#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "ChildProcess.h"
#include "CommBits.h"
#include "FileImage.h"
#include "KovtoolRun.h"
#include "OtherPrograms.h"
#include "PseudoTerminal.h"
#include "StoredLineSettings.h"
#include "TestRecords.h"
#include "ThreadState.h"
#include "WiresharkRecipe.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;
using test::FindProgram;
using test::Lines;
using test::RunProgram;

std::string Slurp(const std::filesystem::path& path) {
    const auto bytes = test::ReadFile(path);
    return {bytes.begin(), bytes.end()};
}

// A record of `port` at `ticks` (a 1 GHz counter).
std::unique_ptr<CKovBloc> Record(std::int32_t port, std::int64_t ticks, std::uint32_t events,
                                 const std::string& hex = {}) {
    return test::MakeRecord(port, events, test::Hex(hex), ticks);
}

// A capture of COM3 (Channel 1) and COM5 (Channel 2) that started at 1700000000.5 s since 1970,
// when the counter read 10 s. Every kind of record the capture threads make.
void WriteEveryKind(const std::filesystem::path& file, bool withStartTime) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.counterFrequency = 1'000'000'000;
    if (withStartTime) {
        doc.wallClock = WallClock{1'700'000'000'500'000'000, 10'000'000'000};
    }
    doc.AddCapturedRecord(Record(3, 10'000'001'000, event::kRxChar, "01 03 00 00"));
    doc.AddCapturedRecord(Record(5, 10'250'000'000, event::kRxChar, "01 83 02"));
    auto modem = Record(5, 10'300'000'000, event::kCts | event::kRlsd);
    modem->modemStatus = modemLine::kCtsOn | modemLine::kRlsdOn | modemLine::kDsrOn;
    doc.AddCapturedRecord(std::move(modem));
    doc.AddCapturedRecord(Record(5, 10'400'000'007, event::kRxChar, "41"));
    const std::uint32_t errors[] = {lineError::kFrame, lineError::kRxParity, lineError::kBreak,
                                    lineError::kOverrun};
    std::int64_t ticks = 11'000'000'000;
    for (const std::uint32_t error : errors) {
        auto record = Record(3, ticks, event::kErr);
        record->errorMask = error;
        doc.AddCapturedRecord(std::move(record));
        ticks += 1'000'000;
    }
    auto lost = Record(5, 12'000'000'000, 0);
    lost->errorMask = lineError::kIoe;
    lost->warning = "Port lost: No such device";
    doc.AddCapturedRecord(std::move(lost));
    auto ring = Record(5, 12'500'000'000, event::kRing);
    ring->modemStatus = modemLine::kRingOn;
    doc.AddCapturedRecord(std::move(ring));
    if (!withStartTime) {
        doc.wallClock.reset();  // the first record set it
    }
    StoredLineSettings lines;
    (void)CaptureFile::Save(file, doc, lines);
}

class KovtoolExport : public testing::Test {
  protected:
    void SetUp() override {
        tshark = FindProgram("tshark");
        if (tshark.empty()) {
            GTEST_SKIP() << "tshark is not installed (scripts/bootstrap.sh installs it)";
        }
    }
    // tshark's fields of every packet, separated by '|'.
    std::vector<std::string> Fields(const std::filesystem::path& file,
                                    const std::vector<std::string>& fields,
                                    const std::vector<std::string>& more = {}) {
        std::vector<std::string> args{"-r", file.string()};
        args.insert(args.end(), more.begin(), more.end());
        args.insert(args.end(), {"-T", "fields", "-E", "separator=|"});
        for (const std::string& field : fields) {
            args.insert(args.end(), {"-e", field});
        }
        return Lines(RunProgram(dir / ("tshark" + std::to_string(++runs)), tshark, args));
    }

    test::TempDir dir;
    std::string tshark;
    int runs = 0;
};

// Every record is one packet on its channel's interface: the time to the microsecond, the event
// of its kind, the modem lines as they stand, its bytes, and the direction of its channel.
TEST_F(KovtoolExport, PcapngHasOnePacketPerRecordThatTsharkReads) {
    WriteEveryKind(dir / "every.kov", true);
    const auto r = test::RunKovtool({"export", "--format", "pcapng", (dir / "every.kov").string(),
                                     "-o", (dir / "every.pcapng").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");

    EXPECT_EQ(
        Fields(dir / "every.pcapng",
               {"frame.interface_id", "frame.interface_name", "frame.time_epoch",
                "rtacser.timestamp", "rtacser.eventtype", "rtacser.cts", "rtacser.dcd",
                "rtacser.dsr", "rtacser.ring", "frame.packet_flags_direction", "data.data"}),
        (std::vector<std::string>{
            "0|COM3|1700000000.500001000|1700000000.500001000|0x01|0|0|0|0|0x00000002|01030000",
            "1|COM5|1700000000.750000000|1700000000.750000000|0x02|0|0|0|0|0x00000001|018302",
            "1|COM5|1700000000.800000000|1700000000.800000000|0x00|1|1|1|0|0x00000001|",
            "1|COM5|1700000000.900000007|1700000000.900000000|0x02|1|1|1|0|0x00000001|41",
            "0|COM3|1700000001.500000000|1700000001.500000000|0x07|0|0|0|0|0x00000002|",
            "0|COM3|1700000001.501000000|1700000001.501000000|0x08|0|0|0|0|0x00000002|",
            "0|COM3|1700000001.502000000|1700000001.502000000|0x09|0|0|0|0|0x00000002|",
            "0|COM3|1700000001.503000000|1700000001.503000000|0x0a|0|0|0|0|0x00000002|",
            "1|COM5|1700000002.500000000|1700000002.500000000|0x05|1|1|1|0|0x00000001|",
            "1|COM5|1700000003.000000000|1700000003.000000000|0x00|0|0|0|1|0x00000001|",
        }));
}

// With Channel 2 as the master its bytes are sent and Channel 1's received; a capture that does
// not say when it started starts at 0, and export says so.
TEST_F(KovtoolExport, MasterChannelAndCaptureWithoutStartTime) {
    WriteEveryKind(dir / "nostart.kov", false);
    const auto r =
        test::RunKovtool({"export", "--format", "pcapng", "--master", "2",
                          (dir / "nostart.kov").string(), "-o", (dir / "nostart.pcapng").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("does not say when it started; its times start at 0"), std::string::npos)
        << r.err;
    const auto packets = Fields(dir / "nostart.pcapng", {"frame.time_epoch", "rtacser.eventtype",
                                                         "frame.packet_flags_direction"});
    ASSERT_EQ(packets.size(), 10U);
    EXPECT_EQ(packets[0], "0.000000000|0x02|0x00000001");
    EXPECT_EQ(packets[1], "0.249999000|0x01|0x00000002");
    EXPECT_EQ(packets[3], "0.399999007|0x01|0x00000002");
    EXPECT_EQ(packets[9], "2.499999000|0x00|0x00000002");
}

// `kovtool capture --format pcapng -o -` streams: tshark reading the pipe shows bytes written to
// the port while the capture still runs (nothing ends it but the test); then tshark goes away and
// the capture ends by itself, cleanly.
TEST_F(KovtoolExport, LiveStreamReachesTsharkWhileCapturingAndEndsWithItsReader) {
    test::PseudoTerminal port;
    const std::string pipeline = "{ " + std::string(KOVTOOL_PROGRAM) +
                                 " capture --port1 4 --port2 0 --device 4=" + port.SlavePath() +
                                 " --no-detect --format pcapng -o - 2>" +
                                 (dir / "capture-err.txt").string() + "; echo $? >" +
                                 (dir / "capture-status.txt").string() + "; } | " + tshark +
                                 " -l -r - -T fields -e frame.interface_name -e rtacser.eventtype"
                                 " -e data.data";
    std::filesystem::create_directories(dir / "pipeline");
    test::ChildOptions piped;
    piped.pipeOutput = true;
    test::ChildProcess run("/bin/sh", {"-c", pipeline}, dir / "pipeline", piped);
    // The capture is on once its first line is on standard error.
    (void)test::WaitUntil(
        [&] { return Slurp(dir / "capture-err.txt").find("streaming") != std::string::npos; }, 20s);
    ASSERT_TRUE(port.WriteAll("hi", 2));
    EXPECT_EQ(run.ReadLines(1), "COM4 " + port.SlavePath() + "\t0x01\t6869\n");
    run.CloseOutput();  // tshark's output: tshark ends at a line it cannot print
    // More bytes until tshark has tried to print one of them and gone, and the capture's next
    // write found no reader.
    int status = -1;
    for (int i = 0; i < 200 && status == -1; ++i) {
        ASSERT_TRUE(port.WriteAll("more", 4));
        status = run.Wait(100ms);
    }
    EXPECT_NE(status, -1);
    EXPECT_EQ(Slurp(dir / "capture-status.txt"), "0\n") << "kovtool's exit status";
    EXPECT_NE(Slurp(dir / "capture-err.txt").find("standard output is closed; the capture ends"),
              std::string::npos)
        << Slurp(dir / "capture-err.txt");
}

// With --protocol the stream cuts frames as the capture goes on: a Modbus query sent in two
// pieces is one packet, and the response, the last bytes on the line, goes out once the line has
// been silent, while the capture still runs. tshark decodes both and pairs them.
TEST_F(KovtoolExport, LiveStreamCutsModbusFramesAsTheCaptureGoesOn) {
    test::PseudoTerminal master;
    test::PseudoTerminal slave;
    const std::string pipeline =
        "{ " + std::string(KOVTOOL_PROGRAM) +
        " capture --port1 3 --port2 4 --device 3=" + master.SlavePath() +
        " --device 4=" + slave.SlavePath() +
        " --line 19200,8,E,1 --no-detect --protocol modbus-rtu --format pcapng -o - 2>" +
        (dir / "capture-err.txt").string() + "; } | " + tshark +
        " -l -c 2 -r - -d rtacser.data,mbrtu -T fields -e frame.interface_name -e rtacser.eventtype"
        " -e mbrtu.unit_id -e modbus.func_code -e modbus.request_frame";
    std::filesystem::create_directories(dir / "pipeline");
    test::ChildOptions piped;
    piped.pipeOutput = true;
    test::ChildProcess run("/bin/sh", {"-c", pipeline}, dir / "pipeline", piped);
    ASSERT_TRUE(test::WaitUntil([&] {
        return Slurp(dir / "capture-err.txt").find("streaming") != std::string::npos &&
               master.SetUpForCapture() && slave.SetUpForCapture();
    })) << Slurp(dir / "capture-err.txt");
    const auto query = test::Hex("01 03 00 00 00 02 C4 0B");
    ASSERT_TRUE(master.WriteAll(query.data(), 3));
    ASSERT_TRUE(master.WriteAll(query.data() + 3, query.size() - 3));
    EXPECT_EQ(run.ReadLines(1), "COM3 " + master.SlavePath() + "\t0x01\t1\t3\t\n");
    const auto response = test::Hex("01 03 04 00 01 00 0A 2B F4");
    ASSERT_TRUE(slave.WriteAll(response.data(), response.size()));
    EXPECT_EQ(run.ReadLines(1, 20s), "COM4 " + slave.SlavePath() + "\t0x02\t1\t3\t1\n");
    // tshark ends after those two packets, and the capture with its reader.
    EXPECT_EQ(test::DescribeStatus(run.Wait(20s)), "exit 0") << Slurp(dir / "capture-err.txt");
}

// With frames, a packet carries the control lines as they stood when its frame began; the bytes
// of a third port are packets of their own records (and said); packets never go back in time.
TEST_F(KovtoolExport, FramePacketsCarryTheirStartsLinesAndAThirdPortKeepsItsRecords) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.counterFrequency = 1'000'000'000;
    doc.wallClock = WallClock{1'700'000'000'000'000'000, 0};
    // A request begun while CTS was off, CTS on in the middle of it.
    doc.AddCapturedRecord(Record(1, 1'000'000'000, event::kRxChar, "01 03 00"));
    auto cts = Record(1, 1'001'000'000, event::kCts);
    cts->modemStatus = modemLine::kCtsOn;
    doc.AddCapturedRecord(std::move(cts));
    doc.AddCapturedRecord(Record(1, 1'005'000'000, event::kRxChar, "00 00 02 C4 0B"));
    doc.AddCapturedRecord(Record(2, 1'030'000'000, event::kRxChar, "01 03 04 00 01 00 0A 2B F4"));
    doc.AddCapturedRecord(Record(7, 1'500'000'000, event::kRxChar, "41 42"));
    doc.AddCapturedRecord(Record(1, 2'000'000'000, event::kRxChar, "01 03 00 00 00 02 C4 0B"));
    StoredLineSettings lines;
    (void)CaptureFile::Save(dir / "lines.kov", doc, lines);
    const auto r =
        test::RunKovtool({"export", "--format", "pcapng", "--protocol", "modbus-rtu",
                          (dir / "lines.kov").string(), "-o", (dir / "lines.pcapng").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Fields(dir / "lines.pcapng",
                     {"frame.interface_name", "rtacser.eventtype", "rtacser.cts", "data.data"}),
              (std::vector<std::string>{
                  "COM1|0x01|0|010300000002c40b",
                  "COM1|0x00|1|",
                  "COM2|0x02|0|0103040001000a2bf4",
                  "COM7|0x02|0|4142",
                  "COM1|0x01|1|010300000002c40b",
              }));
    const auto times = Fields(dir / "lines.pcapng", {"frame.time_epoch"});
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end())) << testing::PrintToString(times);

    const auto frames = test::RunKovtool({"frames", (dir / "lines.kov").string()});
    EXPECT_EQ(frames.status, 0);
    EXPECT_NE(frames.err.find("the 2 bytes of COM7 are on neither channel"), std::string::npos)
        << frames.err;
}

// BACnet MS/TP frames go on link type 165, the frame alone, which tshark decodes with no Decode
// As; a control line's change, which that link type cannot carry, goes on an RTAC serial interface
// of its port's beside it, and so do the bytes of a port on neither channel.
TEST_F(KovtoolExport, MstpFramesAreOnTheirOwnLinkTypeAndLineEventsBesideThem) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.counterFrequency = 1'000'000'000;
    doc.wallClock = WallClock{1'700'000'000'000'000'000, 0};
    // A token from 1 to 2 (its header CRC 73), CTS on in the middle of it.
    doc.AddCapturedRecord(Record(1, 1'000'000'000, event::kRxChar, "55 FF 00 02"));
    auto cts = Record(1, 1'001'000'000, event::kCts);
    cts->modemStatus = modemLine::kCtsOn;
    doc.AddCapturedRecord(std::move(cts));
    doc.AddCapturedRecord(Record(1, 1'005'000'000, event::kRxChar, "01 00 00 73"));
    // A Test Request from 1 to 3 of data 01 02 (header CRC 8C, data CRC 8D 35), then one whose
    // data CRC is damaged.
    doc.AddCapturedRecord(
        Record(2, 1'030'000'000, event::kRxChar, "55 FF 03 03 01 00 02 8C 01 02 8D 35"));
    doc.AddCapturedRecord(Record(7, 1'500'000'000, event::kRxChar, "41 42"));
    doc.AddCapturedRecord(
        Record(2, 2'000'000'000, event::kRxChar, "55 FF 03 03 01 00 02 8C 01 02 8D 36"));
    StoredLineSettings lines;
    (void)CaptureFile::Save(dir / "mstp.kov", doc, lines);
    const auto r =
        test::RunKovtool({"export", "--format", "pcapng", "--protocol", "mstp",
                          (dir / "mstp.kov").string(), "-o", (dir / "mstp.pcapng").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(Fields(dir / "mstp.pcapng",
                     {"frame.interface_name", "frame.interface_description", "frame.protocols",
                      "mstp.frame_type", "mstp.dst", "mstp.src", "mstp.checksum.status",
                      "rtacser.eventtype", "rtacser.cts", "data.data"}),
              (std::vector<std::string>{
                  "COM1|Channel 1 (master)|mstp|0|2|1|1|||",
                  "COM1|Channel 1 line events|rtacser|||||0x00|1|",
                  "COM2|Channel 2|mstp:data|3|3|1|1,1|||0102",
                  "COM7|Line events|rtacser:data|||||0x02|0|4142",
                  "COM2|Channel 2|mstp:data|3|3|1|1,0|||0102",
              }));
}

// A line that stays unfinished while more control-line changes come than the export keeps
// waiting behind it: the changes that cannot wait go out first, and the line's packet, begun
// before them, is still not written earlier in time than they are (capinfos: strict time order).
TEST_F(KovtoolExport, PacketsStayInTimeOrderBehindAFrameThatOutlastsTheWaitingRoom) {
    std::mutex lock;
    CKorvaneDoc doc(lock);
    doc.counterFrequency = 1'000'000'000;
    doc.wallClock = WallClock{1'700'000'000'000'000'000, 0};
    doc.AddCapturedRecord(Record(1, 1'000'000'000, event::kRxChar, "61 62"));  // "ab", no end yet
    constexpr int kChanges = 5000;  // more than the 4096 packets that may wait
    for (int i = 0; i < kChanges; ++i) {
        auto cts = Record(2, 1'001'000'000 + i * 1'000'000LL, event::kCts);
        cts->modemStatus = i % 2 == 0 ? modemLine::kCtsOn : 0;
        doc.AddCapturedRecord(std::move(cts));
    }
    doc.AddCapturedRecord(Record(1, 7'000'000'000, event::kRxChar, "63 0A"));  // "c\n"
    StoredLineSettings lines;
    (void)CaptureFile::Save(dir / "waiting.kov", doc, lines);
    const auto r =
        test::RunKovtool({"export", "--format", "pcapng", "--protocol", "lines",
                          (dir / "waiting.kov").string(), "-o", (dir / "waiting.pcapng").string()});
    ASSERT_EQ(r.status, 0) << r.err;
    const auto data = Fields(dir / "waiting.pcapng", {"data.data"}, {"-Y", "data"});
    EXPECT_EQ(data, (std::vector<std::string>{"6162630a"}));
    const auto times = Fields(dir / "waiting.pcapng", {"frame.time_epoch"});
    EXPECT_EQ(times.size(), static_cast<std::size_t>(kChanges + 1));
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
}

// A channel's role follows the ports the capture had, whatever their records tell and however
// late they first come: a port whose records are only line errors is a channel with its name and
// direction, and a port heard only after 65,536 records of the other is still Channel 1 when its
// COM number is the lower.
TEST_F(KovtoolExport, ChannelRolesFollowThePortsTheCaptureHad) {
    std::mutex lock;
    CKorvaneDoc errorsOnly(lock);
    errorsOnly.counterFrequency = 1'000'000'000;
    errorsOnly.AddCapturedRecord(Record(1, 1'000'000'000, event::kRxChar, "41"));
    auto error = Record(2, 1'100'000'000, event::kErr);
    error->errorMask = lineError::kFrame;
    errorsOnly.AddCapturedRecord(std::move(error));
    StoredLineSettings lines;
    (void)CaptureFile::Save(dir / "errors.kov", errorsOnly, lines);
    CKorvaneDoc late(lock);
    late.counterFrequency = 1'000'000'000;
    for (std::int64_t i = 0; i < 65'536; ++i) {
        late.AddCapturedRecord(Record(2, 1'000'000'000 + i * 1'000, event::kRxChar, "41"));
    }
    late.AddCapturedRecord(Record(1, 2'000'000'000, event::kRxChar, "42"));
    (void)CaptureFile::Save(dir / "late.kov", late, lines);

    const std::vector<std::string> fields{"frame.interface_name", "frame.interface_description",
                                          "rtacser.eventtype", "frame.packet_flags_direction"};
    for (const std::string protocol : {"", "lines"}) {
        SCOPED_TRACE("protocol '" + protocol + "'");
        std::vector<std::string> options{"export", "--format", "pcapng"};
        if (!protocol.empty()) {
            options.insert(options.end(), {"--protocol", protocol});
        }
        auto exported = [&](const std::string& name) {
            std::vector<std::string> args = options;
            args.insert(args.end(), {(dir / (name + ".kov")).string(), "-o",
                                     (dir / (name + ".pcapng")).string()});
            const auto r = test::RunKovtool(args);
            EXPECT_EQ(r.status, 0) << r.err;
            return Fields(dir / (name + ".pcapng"), fields);
        };
        EXPECT_EQ(exported("errors"), (std::vector<std::string>{
                                          "COM1|Channel 1 (master)|0x01|0x00000002",
                                          "COM2|Channel 2|0x07|0x00000001",
                                      }));
        const auto packets = exported("late");
        ASSERT_EQ(packets.size(), protocol.empty() ? 65'537u : 2u);  // COM2's 64 KiB: one frame
        EXPECT_EQ(packets.front(), "COM2|Channel 2|0x02|0x00000001");
        EXPECT_EQ(packets.back(), "COM1|Channel 1 (master)|0x01|0x00000002");
    }
}

// A capture of COM2 alone: its channel and direction are the same in the live stream and in the
// export of its file.
TEST_F(KovtoolExport, OnePortsChannelIsTheSameLiveAndInTheExportOfItsFile) {
    test::PseudoTerminal port;
    const std::vector<std::string> capture{
        "capture",     "--port1", "0", "--port2", "2", "--device", "2=" + port.SlavePath(),
        "--no-detect", "-o"};
    // Captures "hi" into `grows` (standard output or the recording), once it has begun.
    auto run = [&](const std::string& name, const std::vector<std::string>& more,
                   const std::filesystem::path& grows) {
        std::filesystem::create_directories(dir / name);
        std::vector<std::string> args = capture;
        args.insert(args.end(), more.begin(), more.end());
        test::ChildProcess kovtool(KOVTOOL_PROGRAM, args, dir / name);
        auto size = [&] {
            std::error_code error;
            const auto bytes = std::filesystem::file_size(grows, error);
            return error ? 0 : bytes;
        };
        EXPECT_TRUE(test::WaitUntil([&] { return size() > 0 && port.SetUpForCapture(); }, 20s))
            << kovtool.Stderr();
        const auto before = size();
        EXPECT_TRUE(port.WriteAll("hi", 2));
        EXPECT_TRUE(test::WaitUntil([&] { return size() > before; }, 20s)) << kovtool.Stderr();
        kovtool.Signal(SIGINT);
        EXPECT_EQ(test::DescribeStatus(kovtool.Wait(20s)), "exit 0") << kovtool.Stderr();
    };
    run("live", {"-", "--format", "pcapng"}, dir / "live" / "child-stdout.txt");
    run("file", {(dir / "file.kov").string()}, dir / "file.kov.partial");
    ASSERT_EQ(test::RunKovtool({"export", "--format", "pcapng", (dir / "file.kov").string(), "-o",
                                (dir / "file.pcapng").string()})
                  .status,
              0);
    const std::vector<std::string> fields{"frame.interface_description", "rtacser.eventtype",
                                          "frame.packet_flags_direction", "data.data"};
    const std::vector<std::string> expected{"Channel 1 (master)|0x01|0x00000002|6869"};
    EXPECT_EQ(Fields(dir / "live" / "child-stdout.txt", fields), expected);
    EXPECT_EQ(Fields(dir / "file.pcapng", fields), expected);
}

// A field with a comma, a double quote or a space at an end is quoted, so that Python's csv
// module (as LibreOffice Calc) finds every cell in its column.
TEST(KovtoolCsv, DumpAndExportWriteRowsThatPythonsCsvModuleReads) {
    const std::string python = FindProgram("python3");
    if (python.empty()) {
        GTEST_SKIP() << "python3 is not installed (scripts/bootstrap.sh installs it)";
    }
    test::TempDir dir;
    {
        std::mutex lock;
        CKorvaneDoc doc(lock);
        doc.counterFrequency = 1'000'000'000;
        auto first = Record(1, 10'000'000'000, event::kRxChar, "61 2C 22 62 0D");
        first->warning = "x, \"y\"";
        doc.AddCapturedRecord(std::move(first));
        doc.AddCapturedRecord(Record(2, 10'250'000'000, event::kRxChar, "4F 4B"));
        StoredLineSettings lines;
        (void)CaptureFile::Save(dir / "quotes.kov", doc, lines);
    }
    const std::string capture = (dir / "quotes.kov").string();
    const std::string reader =
        "import csv, json, sys\n"
        "print(json.dumps(list(csv.reader(open(sys.argv[1], newline='', encoding='utf-8')))))\n";
    auto parsed = [&](const std::filesystem::path& file) {
        return RunProgram(dir / ("python-" + file.filename().string()), python,
                          {"-c", reader, file.string()});
    };
    const std::string header =
        "[\"Port\", \"Event\", \"Error\", \"State\", \"Hexa\", \"Text\", \"Warning\", \"Time\"]";
    const std::string row1 =
        "[\"1\", \" (0001)  EV_RXCHAR |\", \" (   0) \", \"cdbr|cdrxyet 0 0 \", \"61 2C 22 62 0D "
        "\", "
        "\"a,\\\"b.\", \"x, \\\"y\\\"\", \" 0.000000000\"]";
    const std::string row2 =
        "[\"2\", \" (0001)  EV_RXCHAR |\", \" (   0) \", \"cdbr|cdrxyet 0 0 \", \"4F 4B \", "
        "\"OK\", \"\", \" 0.250000000\"]";

    const auto dumped = test::RunKovtool({"dump", "--format", "csv", capture});
    ASSERT_EQ(dumped.status, 0) << dumped.err;
    test::WriteFile(dir / "dump.csv", test::Bytes(dumped.out));
    EXPECT_EQ(parsed(dir / "dump.csv"), "[" + header + ", " + row1 + ", " + row2 + "]\n");
    EXPECT_NE(dumped.out.find("\r\n"), std::string::npos) << "rows end with CR LF";

    // export writes the same rows to a file, with dump's filter and time options.
    const auto exported = test::RunKovtool({"export", "--format", "csv", "--port", "2", "--time",
                                            "delta", capture, "-o", (dir / "out.csv").string()});
    ASSERT_EQ(exported.status, 0) << exported.err;
    const std::string row2Delta =
        "[\"2\", \" (0001)  EV_RXCHAR |\", \" (   0) \", \"cdbr|cdrxyet 0 0 \", \"4F 4B \", "
        "\"OK\", \"\", \" 0.000000000\"]";
    EXPECT_EQ(parsed(dir / "out.csv"), "[" + header + ", " + row2Delta + "]\n");
}

// What a frames export tells Wireshark to decode its packets as, per protocol and link address.
TEST(WiresharkRecipeTest, NamesTheDecoderOfEachProtocol) {
    const std::string start =
        " on link type 250, RTAC serial. Wireshark: Analyze > Decode As..., "
        "RTAC Serial Data as ";
    const struct {
        FrameOptions::Protocol protocol;
        int linkAddressSize;
        std::string recipe;
    } cases[] = {
        {FrameOptions::Protocol::Dnp3, 1,
         "Each packet is a DNP3 link frame (dnp3)" + start +
             "DNP 3.0; tshark: -d rtacser.data,dnp3"},
        {FrameOptions::Protocol::Iec101, 1,
         "Each packet is an IEC 60870-5-101 FT 1.2 frame (iec101)" + start +
             "IEC 60870-5-101; tshark: -d rtacser.data,iec60870_101"},
        {FrameOptions::Protocol::Iec101, 2,
         "Each packet is an IEC 60870-5-101 FT 1.2 frame (iec101)" + start +
             "IEC 60870-5-101; tshark: -d rtacser.data,iec60870_101 -o "
             "\"iec60870_101.linkaddr_len:2 "
             "octet\""},
        {FrameOptions::Protocol::Iec103, 1,
         "Each packet is an IEC 60870-5-103 FT 1.2 frame (iec103)" + start +
             "IEC 60870-5-103; tshark: -d rtacser.data,iec60870_5_103"},
        {FrameOptions::Protocol::Nmea, 1,
         "Each packet is a frame (nmea)" + start + "Data; tshark: -d rtacser.data,data"},
        {FrameOptions::Protocol::Mstp, 1,
         "Each packet is a BACnet MS/TP frame (mstp) on link type 165, BACnet MS/TP, its data "
         "frames' NPDUs decoded as BACnet: Wireshark and tshark decode it as it is, without "
         "Decode As. Line events are packets of link type 250, RTAC serial, on an interface of "
         "their own beside each port's"},
    };
    for (const auto& c : cases) {
        FrameOptions options;
        options.protocol = c.protocol;
        options.linkAddressSize = c.linkAddressSize;
        EXPECT_EQ(WiresharkRecipe(options), c.recipe);
    }
}

}  // namespace
}  // namespace korvane
