#include <gtest/gtest.h>

#include "TextFit.h"

namespace korvane {
namespace {

struct FitCase {
    const char* text;
    int width;
    int margin;
    const char* shown;
};

class ShortenToFitTable : public testing::TestWithParam<FitCase> {};

TEST_P(ShortenToFitTable, KeepsWhatFitsAndAtLeastTheFirstCharacter) {
    auto tenPixelsEach = [](std::string_view text) { return static_cast<int>(text.size()) * 10; };
    EXPECT_EQ(ShortenToFit(GetParam().text, GetParam().width, GetParam().margin, tenPixelsEach),
              GetParam().shown);
}

// A text stays whole when its width plus the margin is at most the given width. For 63 and 4,
// "abc..." needs 64 and "ab..." needs 54, so two letters remain.
INSTANTIATE_TEST_SUITE_P(Table, ShortenToFitTable,
                         testing::Values(FitCase{"abcdef", 70, 4, "abcdef"},
                                         FitCase{"abcdef", 64, 4, "abcdef"},  // fits exactly
                                         FitCase{"abcdef", 63, 4, "ab..."},
                                         FitCase{"abcdef", 92, 12, "abcdef"},
                                         FitCase{"abcdefgh", 75, 12, "abc..."},
                                         FitCase{"abcdef", 5, 4, "a..."},  // narrower than a char
                                         FitCase{"x", 5, 4, "x..."}, FitCase{"", 0, 12, ""}));

}  // namespace
}  // namespace korvane
