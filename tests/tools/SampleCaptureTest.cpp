// kov-sample, the program that writes the bundled sample capture: its options are options.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <mutex>

#include "CKorvaneDoc.h"
#include "CaptureFile.h"
#include "ChildProcess.h"
#include "FileImage.h"
#include "StoredLineSettings.h"

namespace korvane {
namespace {

using namespace std::chrono_literals;

// One finished run: the exit status as text, such as "exit 0", and both output streams whole.
struct SampleRun {
    std::string status;
    std::string out;
    std::string err;
};

// kov-sample with `args`, in `dir` as its working directory.
SampleRun Sample(const test::TempDir& dir, const std::vector<std::string>& args) {
    // Scratch sits beside "work", not inside it, so nothing kept there shows up in what Files
    // lists.
    const std::filesystem::path scratch = dir / ".scratch";
    std::filesystem::create_directories(scratch);
    test::ChildOptions inDir;
    const std::string where = (dir / "work").string();
    // Must exist before the chdir below, and also for Files, whose directory_iterator throws on a
    // missing directory.
    std::filesystem::create_directories(where);
    inDir.beforeStart = [where] { return ::chdir(where.c_str()) == 0; };
    test::ChildProcess sample(KOV_SAMPLE_PROGRAM, args, scratch, inDir);
    const std::string status = test::DescribeStatus(sample.Wait(30s));
    return {status, sample.Stdout(), sample.Stderr()};
}

// What the working directory holds after a run.
std::vector<std::string> Files(const test::TempDir& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "work")) {
        names.push_back(entry.path().filename().string());
    }
    // Directory iteration order is unspecified, so sorting is what lets the result be compared
    // with a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

// Each refused command line must also leave the working directory empty. After "--", even "--help"
// is an output name, so that run creates a file called "--help".
TEST(SampleCapture, OptionsAreOptionsAndTheOutputIsTheOneNameGiven) {
    const struct {
        std::vector<std::string> args;
        std::string status;
        std::string out;
        std::string err;
        std::vector<std::string> files;
    } cases[] = {
        {{"--help"}, "exit 0", "Usage: kov-sample [--] OUT.kov\n", "", {}},
        {{"-h"}, "exit 0", "Usage: kov-sample [--] OUT.kov\n", "", {}},
        {{"--bogus"}, "exit 2", "", "kov-sample: unknown option '--bogus'\n", {}},
        {{}, "exit 2", "", "Usage: kov-sample [--] OUT.kov\n", {}},
        {{"a.kov", "b.kov"}, "exit 2", "", "kov-sample: one output only\n", {}},
        {{"s.kov"}, "exit 0", "", "", {"s.kov"}},
        {{"--", "--help"}, "exit 0", "", "", {"--help"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.args));
        // A new directory for each case keeps one run's output out of the next one's file list.
        test::TempDir dir;
        const SampleRun run = Sample(dir, c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        // Compares the first line only, newline included, so usage text may go on below it. With
        // empty output, find gives npos, npos + 1 wraps to 0, and the result is "".
        EXPECT_EQ(run.out.substr(0, run.out.find('\n') + 1), c.out);
        EXPECT_EQ(run.err.substr(0, run.err.find('\n') + 1), c.err);
        EXPECT_EQ(Files(dir), c.files);
    }
    // What it writes is a capture.
    test::TempDir dir;
    ASSERT_EQ(Sample(dir, {"s.kov"}).status, "exit 0");
    // Declared before doc, which takes it, so that it is destroyed after doc.
    std::mutex lock;
    CKorvaneDoc doc(lock);
    StoredLineSettings lines;
    EXPECT_NO_THROW(CaptureFile::Open(dir / "work" / "s.kov", doc, lines));
    // Opening without an exception is not enough: the sample must also yield at least one record.
    EXPECT_FALSE(doc.allRecords.empty());
}

}  // namespace
}  // namespace korvane
