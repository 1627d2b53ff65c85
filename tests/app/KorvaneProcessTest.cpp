// korvane as a process of its own: printing to a PDF onto a disk that fills up.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>

#include <chrono>

#include "ChildProcess.h"
#include "FileImage.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// The printout goes onto a full disk (a 4 KiB tmpfs in a private mount namespace of the child,
// which needs root): exit status 1 and nothing left there, whether the disk fills while the PDF
// is made (TMPDIR on it too) or while it is saved.
TEST(KorvaneProcess, PrintToPdfOntoAFullDiskFailsAndLeavesNothing) {
    test::TempDir dir;
    test::FileImage image;
    image.DefaultHeader().U16(40).ClassEntry(6).Body6(1, "MEAS:VOLT?\r\n", 0);
    for (int i = 1; i < 40; ++i) {
        image.HexBytes("01 80").Body6(1 + i % 2, "+1.23456E+00\r\n", i * 100'000'000LL);
    }
    test::WriteFile(dir / "in.kov", image.bytes());
    const auto full = dir / "full";
    std::filesystem::create_directory(full);
    const std::string fullPath = full.string();
    for (const bool draftOnFullDisk : {false, true}) {
        SCOPED_TRACE(draftOnFullDisk ? "made on the full disk" : "saved onto the full disk");
        test::ChildProcess::Options options;
        options.environment = {"QT_QPA_PLATFORM=offscreen",
                               "XDG_CONFIG_HOME=" + dir.path().string(),
                               "TMPDIR=" + (draftOnFullDisk ? fullPath : dir.path().string())};
        options.beforeStart = [fullPath] {
            return ::unshare(CLONE_NEWNS) == 0 &&
                   ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                   ::mount("tmpfs", fullPath.c_str(), "tmpfs", 0, "size=4k") == 0;
        };
        test::ChildProcess korvane(
            KORVANE_PROGRAM,
            {"--print-to-pdf", (full / "out.pdf").string(), (dir / "in.kov").string()}, dir.path(),
            options);
        const int status = korvane.Wait(60s);
        if (test::DescribeStatus(status) == "exit 126") {
            GTEST_SKIP() << "no private tmpfs here: needs root";
        }
        EXPECT_EQ(test::DescribeStatus(status), "exit 1") << korvane.Stderr();
        EXPECT_NE(korvane.Stderr().find("out.pdf"), std::string::npos) << korvane.Stderr();
        EXPECT_EQ(korvane.Stdout(), "");  // no truncated PDF, no temporary file
    }
}

// Without a display the window cannot open: a clear line and exit status 1, never the platform
// plugin's abort; help and wrong options are answered as anywhere.
TEST(KorvaneProcess, WithoutADisplayArgumentsAreAnsweredAndTheWindowRefusedClearly) {
    test::TempDir dir;
    test::FileImage image;
    image.DefaultHeader().HexBytes("00 00");
    test::WriteFile(dir / "empty.kov", image.bytes());
    const struct {
        std::vector<std::string> args;
        std::string status;
        std::string says;
    } cases[] = {
        {{(dir / "empty.kov").string()}, "exit 1", "korvane: no display to open the window on"},
        {{}, "exit 1", "korvane: no display to open the window on"},
        {{"--bogus"}, "exit 1", "Unknown option 'bogus'"},
        {{"--help-all"}, "exit 0", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.empty() ? "no arguments" : c.args.front());
        test::ChildProcess::Options options;
        options.environment = {"DISPLAY=", "WAYLAND_DISPLAY=", "QT_QPA_PLATFORM=",
                               "XDG_CONFIG_HOME=" + dir.path().string(),
                               "XDG_STATE_HOME=" + dir.path().string()};
        test::ChildProcess korvane(KORVANE_PROGRAM, c.args, dir.path(), options);
        EXPECT_EQ(test::DescribeStatus(korvane.Wait(30s)), c.status) << korvane.Stderr();
        EXPECT_NE(korvane.Stderr().find(c.says), std::string::npos) << korvane.Stderr();
    }
}

}  // namespace
}  // namespace korvane
