#include <gtest/gtest.h>

#include <clocale>

#include "CommBits.h"
#include "FileImage.h"
#include "Latin1Locale.h"
#include "LocaleText.h"
#include "TestRecords.h"
#include "TextFit.h"

namespace korvane {
namespace {

// In a Latin-1 locale the Text cell keeps bytes from 0x80 up as Latin-1 characters; the list, the
// clipboard and the printout see them as those characters, not as U+FFFD.
TEST(LocaleText, Latin1CharactersBecomeTheirUnicodeCharacters) {
    test::TempDir dir;
    ASSERT_TRUE(test::UseLatin1Locale(dir.path()));
    const struct {
        std::string locale;
        std::string utf8;
    } cases[] = {
        {"caf\xE9", "caf\xC3\xA9"},
        {"\xA9 2026 \xFF", "\xC2\xA9 2026 \xC3\xBF"},
        {"plain ASCII.", "plain ASCII."},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(LocaleToUtf8(c.locale), c.utf8) << c.locale;
    }
    const auto record = test::MakeRecord(1, event::kRxChar, test::Bytes("\x80\xE9\r"));
    EXPECT_EQ(LocaleToUtf8(record->GetAsciiText()), ".\xC3\xA9.");  // 0x80 is no character
}

TEST(LocaleText, Utf8LocaleKeepsUtf8AndMarksWhatItCannotRead) {
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(LocaleToUtf8("caf\xC3\xA9"), "caf\xC3\xA9");
    EXPECT_EQ(LocaleToUtf8("a\xE9z"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(LocaleToUtf8("\xC3"), "\xEF\xBF\xBD");  // cut short
}

// Cells are cut between whole characters: "..." never follows half of one.
TEST(LocaleText, ShortenedCellsEndOnWholeCharacters) {
    auto tenPixelsPerByte = [](std::string_view text) {
        return static_cast<int>(text.size()) * 10;
    };
    const struct {
        const char* text;
        int width;
        const char* shown;
    } cases[] = {
        {"a\xC3\xA9\xC3\xA9x", 54, "a..."},  // room for 2 bytes: half of the first é
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 63, "\xC3\xA9..."},
        {"\xC3\xA9\xC3\xA9\xC3\xA9", 44, "\xC3\xA9..."},  // the first character whole
        {"\xE2\x82\xAC\xE2\x82\xAC", 63, "\xE2\x82\xAC..."},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ShortenToFit(c.text, c.width, 4, tenPixelsPerByte), c.shown) << c.text;
    }
}

}  // namespace
}  // namespace korvane
