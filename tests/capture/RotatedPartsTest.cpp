// Which of a capture's files "keep the last" leaves: the newest, counted over the recordings
// that ended and the one under way, and never a file it was not told of.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "FileImage.h"
#include "RotatedParts.h"

namespace korvane {
namespace {

TEST(RotatedParts, KeepsTheNewestFilesOfTheCaptureAndNoOtherGoes) {
    struct Case {
        const char* name;
        unsigned keep;
        int ended;    // files of recordings that ended: p1, p2...
        int current;  // then those of the one under way
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"all kept", 0, 2, 2, {"other.kov", "p1", "p2", "p3", "p4"}},
        {"fewer than kept", 5, 1, 2, {"other.kov", "p1", "p2", "p3"}},
        {"over ended and current", 2, 2, 2, {"other.kov", "p3", "p4"}},
        {"only current", 1, 0, 3, {"other.kov", "p3"}},
        {"only ended", 1, 3, 0, {"other.kov", "p3"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir folder;
        test::WriteFile(folder / "other.kov", {1});
        std::vector<std::filesystem::path> ended;
        std::vector<std::filesystem::path> current;
        for (int i = 1; i <= c.ended + c.current; ++i) {
            const std::filesystem::path file = folder / ("p" + std::to_string(i));
            test::WriteFile(file, {2});
            (i <= c.ended ? ended : current).push_back(file);
        }
        RotatedParts parts(c.keep);
        parts.Add(ended);
        parts.Prune(current);
        parts.Prune(current);  // again: nothing more goes
        std::vector<std::string> left;
        for (const auto& entry : std::filesystem::directory_iterator(folder.path())) {
            left.push_back(entry.path().filename().string());
        }
        std::sort(left.begin(), left.end());
        EXPECT_EQ(left, c.left);
    }
}

TEST(RotatedParts, AFileAlreadyGoneCountsAsRemoved) {
    test::TempDir folder;
    std::vector<std::filesystem::path> files;
    for (const char* name : {"p1", "p2", "p3"}) {
        files.push_back(folder / name);
        test::WriteFile(files.back(), {3});
    }
    std::filesystem::remove(files[0]);  // the user took it away
    RotatedParts parts(1);
    parts.Add(files);
    parts.Prune();
    EXPECT_EQ(parts.Removed(), 2u);
    EXPECT_FALSE(std::filesystem::exists(files[1]));
    EXPECT_TRUE(std::filesystem::exists(files[2]));
}

}  // namespace
}  // namespace korvane
