#include <gtest/gtest.h>

#include <mutex>
#include <sstream>
#include <thread>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "FileImage.h"
#include "KovtoolRun.h"
#include "PseudoTerminal.h"
#include "StoredLineSettings.h"

namespace korvane {
namespace {

using Result = test::KovtoolResult;

Result Kovtool(const std::vector<std::string>& args) {
    return test::RunKovtool(args);
}

TEST(KovtoolCapture, CaptureFromAPtyIsByteExact) {
    test::TempDir dir;
    test::PseudoTerminal pty;
    const std::string file = (dir / "pty.kov").string();
    std::string sent;
    for (int i = 0; i < 2000; ++i) {
        sent += "line " + std::to_string(i) + " \xFF\x01\r\n";
    }
    std::thread writer([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));  // once the port is open
        pty.WriteAll(sent.data(), sent.size());
    });
    const Result r =
        Kovtool({"capture", "--port1", "3", "--port2", "0", "--device", "3=" + pty.SlavePath(),
                 "--line", "57600,8,N,1", "--no-detect", "--duration", "1.5", "-o", file});
    writer.join();
    ASSERT_EQ(r.status, 0) << r.err;

    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    CaptureFile::Open(file, doc, lines);
    EXPECT_EQ(lines.GetLineSettings(0), (LineSettings{57600, 8, 0, 0}));
    std::string captured;
    for (const auto& record : doc.allRecords) {
        EXPECT_EQ(record->port, 3);
        if (record->data) {
            captured.append(record->data.get(), record->data.get() + record->length);
        }
    }
    EXPECT_EQ(captured, sent);
}

TEST(KovtoolCapture, PortThatCannotBeOpenedNamesChannelNumberAndDevice) {
    test::TempDir dir;
    const Result r = Kovtool({"capture", "--port1", "4", "--port2", "0", "--device",
                              "4=/dev/korvane-no-such-port", "-o", (dir / "x.kov").string()});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err,
              "kovtool capture: cannot open channel 1 (COM4, /dev/korvane-no-such-port): no such "
              "device\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "x.kov"));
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
    };
    for (const auto& args : wrong) {
        const Result r = Kovtool(args);
        EXPECT_EQ(r.status, 2) << testing::PrintToString(args);
        EXPECT_NE(r.err.find("kovtool capture: "), std::string::npos) << r.err;
    }
    EXPECT_EQ(Kovtool({"capture", "--help"}).status, 0);
}

}  // namespace
}  // namespace korvane
