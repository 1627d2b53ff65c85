// File > Export in the window: the capture as pcapng that Debian's tshark reads (frames as
// packets in the frames view), the rows shown as CSV; a file that cannot be written says so and
// leaves nothing.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <sstream>

#include "AppTestSupport.h"
#include "CKorvaneApp.h"
#include "CKorvaneView.h"
#include "CMainFrame.h"
#include "CaptureListView.h"
#include "CommBits.h"
#include "FileImage.h"
#include "FrameRows.h"
#include "FramesListView.h"
#include "OtherPrograms.h"
#include "TestRecords.h"

namespace korvane {
namespace {

constexpr int kFramesMode = 32798;

class ExportTest : public testing::Test {
  protected:
    ExportTest() {
        for (int channel = 0; channel < 2; ++channel) {
            app.Core().SetLineSettings(channel, {10000, 8, 0, 0});  // 1 ms a character
        }
        emit app.StatesChanged();
        app.Document().counterFrequency = 1'000'000;  // microseconds
    }
    void Capture(std::int32_t port, std::int64_t micros, const char* hex) {
        app.Document().AddCapturedRecord(
            test::MakeRecord(port, event::kRxChar, test::Hex(hex), micros));
    }
    void CaptureExchange() {
        Capture(1, 100'000, "01 03 00 00 00 02 C4 0B");     // COM1, the master, asks unit 1
        Capture(2, 120'000, "01 03 04 00 01 00 02 2A 32");  // which answers
        Capture(1, 2'000'000, "01 03 00 10 00 01 85 CF");
        Capture(2, 2'020'000, "01 83 02 C0 F1");  // an exception
    }
    std::string Slurp(const std::filesystem::path& path) {
        const auto bytes = test::ReadFile(path);
        return {bytes.begin(), bytes.end()};
    }

    test::TempDir dir;
    test::MemoryProfile profile;
    test::ScriptedPrompts prompts;
    CKorvaneApp app{profile, prompts};
    CMainFrame frame{app};
};

TEST_F(ExportTest, TheFramesViewExportsOneModbusFramePerPacketThatTsharkDecodes) {
    const std::string tshark = test::FindProgram("tshark");
    if (tshark.empty()) {
        GTEST_SKIP() << "tshark is not installed (scripts/bootstrap.sh installs it)";
    }
    CaptureExchange();
    frame.show();
    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    const std::filesystem::path file = dir / "exchange.pcapng";
    ASSERT_TRUE(
        frame.ExportTo(QString::fromStdString(file.string()), CMainFrame::ExportFormat::kPcapng));
    const std::string fields = test::RunProgram(
        dir / "tshark", tshark,
        {"-r", file.string(),           "-d", "rtacser.data,mbrtu",  "-T", "fields",
         "-E", "separator=|",           "-e", "frame.interface_id",  "-e", "frame.time_relative",
         "-e", "rtacser.eventtype",     "-e", "mbrtu.unit_id",       "-e", "modbus.func_code",
         "-e", "modbus.exception_code", "-e", "modbus.request_frame"});
    // Times from the first frame's first byte (7 characters before the first stamp); the
    // master's channel sends (1), the other receives (2); tshark pairs the first answer with its
    // request (frame 1) and reads the exception's code.
    EXPECT_EQ(test::Lines(fields), (std::vector<std::string>{
                                       "0|0.000000000|0x01|1|3||",
                                       "1|0.019000000|0x02|1|3||1",
                                       "0|1.900000000|0x01|1|3||",
                                       "1|1.923000000|0x02|1|3|2|",
                                   }));
    // A file cannot choose Wireshark's decoder: its comment and the window say which to choose.
    const std::string recipe =
        "Each packet is a Modbus RTU frame (modbus-rtu) on link type 250, RTAC serial. Wireshark: "
        "Analyze > Decode As..., RTAC Serial Data as Modbus RTU; tshark: -d rtacser.data,mbrtu -o "
        "mbrtu.crc_verification:TRUE";
    EXPECT_TRUE(frame.MessageText().endsWith(QString::fromStdString(". " + recipe)))
        << frame.MessageText().toStdString();
    const std::string capinfos = test::FindProgram("capinfos");
    if (!capinfos.empty()) {
        const std::string info =
            test::RunProgram(dir / "capinfos", capinfos, {"-k", file.string()});
        EXPECT_NE(info.find(recipe), std::string::npos) << info;
    }
}

TEST_F(ExportTest, CsvHoldsTheRowsShownAsTheDisplayShowsThem) {
    CaptureExchange();
    frame.show();
    frame.List().Rows().OnUpdate();
    const std::filesystem::path rows = dir / "rows.csv";
    ASSERT_TRUE(
        frame.ExportTo(QString::fromStdString(rows.string()), CMainFrame::ExportFormat::kCsv));
    const std::vector<std::string> lines = test::Lines(Slurp(rows));
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], "Port,Event,Error,State,Hexa,Text,Warning,Time\r");
    EXPECT_EQ(lines[4].substr(0, 2), "2,");
    // The Hexa cell ends in a space: quoted, as every field with a space at an end.
    EXPECT_NE(lines[4].find(",\"01 83 02 C0 F1 \","), std::string::npos) << lines[4];

    frame.Action(kFramesMode)->trigger();
    while (frame.Frames().Refresh()) {
    }
    const std::filesystem::path frames = dir / "frames.csv";
    ASSERT_TRUE(
        frame.ExportTo(QString::fromStdString(frames.string()), CMainFrame::ExportFormat::kCsv));
    // The summaries hold commas: quoted. COM1 was silent from its first request's last byte
    // (100 ms) to the second's first (1993 ms) less a character.
    EXPECT_EQ(test::Lines(Slurp(frames)),
              (std::vector<std::string>{
                  "Port,Time,Silence,Length,Bytes,Summary,Status,Response\r",
                  "1,-0.007000000,,8,01 03 00 00 00 02 C4 0B,\"Read Holding Registers unit 1, "
                  "0x0000 x 2\",,12.000\r",
                  "2,0.012000000,,9,01 03 04 00 01 00 02 2A 32,\"unit 1: 0x0001, 0x0002\",,"
                  "12.000\r",
                  "1,1.893000000,1892.000,8,01 03 00 10 00 01 85 CF,\"Read Holding Registers "
                  "unit 1, 0x0010 x 1\",,16.000\r",
                  "2,1.916000000,1895.000,5,01 83 02 C0 F1,unit 1: exception 2 Illegal Data "
                  "Address (Read Holding Registers),exception,16.000\r",
              }));
}

// A warning naming a device whose path is no UTF-8 (a byte 0xFF in it) reaches the file as UTF-8.
TEST_F(ExportTest, CsvWarningsAreUtf8WhateverADevicesPathHolds) {
    CaptureExchange();
    auto lost = test::MakeRecord(2, event::kRxChar, test::Hex("41"), 3'000'000);
    lost->warning =
        "Port lost: /dev/ttyUSB\xFF"
        "0 went away";
    app.Document().AddCapturedRecord(std::move(lost));
    frame.show();
    frame.List().Rows().OnUpdate();
    const std::filesystem::path rows = dir / "rows.csv";
    ASSERT_TRUE(
        frame.ExportTo(QString::fromStdString(rows.string()), CMainFrame::ExportFormat::kCsv));
    const std::string text = Slurp(rows);
    EXPECT_EQ(text.find('\xFF'), std::string::npos);
    EXPECT_NE(text.find("/dev/ttyUSB\xEF\xBF\xBD"
                        "0 went away"),
              std::string::npos)
        << text;
}

TEST_F(ExportTest, AFileThatCannotBeWrittenIsSaidAndLeavesWhatWasThere) {
    CaptureExchange();
    const std::filesystem::path missing = dir / "no such directory" / "capture.pcapng";
    EXPECT_FALSE(frame.ExportTo(QString::fromStdString(missing.string()),
                                CMainFrame::ExportFormat::kPcapng));
    ASSERT_EQ(prompts.told.size(), 1u);
    EXPECT_TRUE(prompts.told[0].startsWith(QString::fromStdString(missing.string()) + "\n"))
        << prompts.told[0].toStdString();
    EXPECT_FALSE(std::filesystem::exists(missing));
}

// The capture's own file is never written over, by its name or through a link: the export is
// refused before anything is written, and says why.
TEST_F(ExportTest, TheCapturesOwnFileIsNeverWrittenOver) {
    CaptureExchange();
    const std::filesystem::path own = dir / "capture.kov";
    ASSERT_TRUE(app.SaveDocument(QString::fromStdString(own.string())));
    const auto saved = test::ReadFile(own);
    std::filesystem::create_symlink(own, dir / "link.pcapng");
    for (const auto& [target, format] :
         {std::pair{own, CMainFrame::ExportFormat::kCsv},
          std::pair{dir / "link.pcapng", CMainFrame::ExportFormat::kPcapng}}) {
        SCOPED_TRACE(target.string());
        prompts.told.clear();
        EXPECT_FALSE(frame.ExportTo(QString::fromStdString(target.string()), format));
        ASSERT_EQ(prompts.told.size(), 1u);
        EXPECT_EQ(prompts.told[0].toStdString(),
                  target.string() +
                      "\nThe export must go to another file than the capture's own, " +
                      own.string() + ".");
        EXPECT_EQ(test::ReadFile(own), saved);
    }
    EXPECT_TRUE(frame.ExportTo(QString::fromStdString((dir / "other.csv").string()),
                               CMainFrame::ExportFormat::kCsv));
}

}  // namespace
}  // namespace korvane
