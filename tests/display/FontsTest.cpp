/*
 * Checks how fonts are scaled between screen and printer resolution and how they are kept in a
 * profile. The scaling tests compare results with worked numbers. The profile tests fill an
 * in-memory profile, load it into FontSettings, change the current fonts and save, then look at
 * which entries were written. Loading comes before saving, because a save writes just the entries
 * that differ from what the profile already holds.
 */
#include <gtest/gtest.h>

#include "FontSettings.h"
#include "MemoryProfile.h"

namespace korvane {
namespace {

// Exact halves round away from zero: 10*3/4 is 7.5 and gives 8, -7.5 gives -8. The product 2^30*4
// is 2^32, too big for 32 bits, yet dividing it by 8 must still give 2^29. A zero divisor gives
// -1.
TEST(MulDivision, RoundsToTheNearestInSixtyFourBits) {
    struct {
        std::int32_t a, b, c, result;
    } cases[] = {{-13, 600, 96, -81},      {-81, 96, 600, -13}, {10, 3, 4, 8},
                 {-10, 3, 4, -8},          {5, 1, 2, 3},        {-5, 1, 2, -3},
                 {1 << 30, 4, 8, 1 << 29}, {7, 1, 0, -1}};
    for (const auto& c : cases) {
        EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.result) << c.a << "*" << c.b << "/" << c.c;
    }
}

TEST(FontScaling, ScreenToPrinterAndBack) {
    FontDescription list;
    list.height = -13;
    list.width = 7;
    // Height and width scale by 600/96 with the sign kept: -13 becomes -81.25, so -81, and 7
    // becomes 43.75, so 44. Going back, -81*96/600 is -12.96, which rounds to the original -13.
    const FontDescription printer = ScaleFont(list, 96, 96, 600, 600);
    EXPECT_EQ(printer.height, -81);
    EXPECT_EQ(printer.width, 44);
    EXPECT_EQ(ScaleFont(printer, 600, 600, 96, 96).height, -13);
}

TEST(FontProfile, EmptyProfileGivesNoFonts) {
    test::MemoryProfile profile;
    FontSettings fonts;
    fonts.LoadFontSettings(profile);
    EXPECT_EQ(fonts.listFontSetting, FontDescription{});
    EXPECT_EQ(fonts.printFontSetting.height, 0);
}

// A nonzero height is enough for a font to count as stored; the entries that are absent take
// defaults.
TEST(FontProfile, HeightAloneGivesTheSystemFaceWithDefaultCharacterSet) {
    test::MemoryProfile profile;
    profile.entries["Font/Height"] = "-13";
    FontSettings fonts;
    fonts.LoadFontSettings(profile);
    EXPECT_EQ(fonts.listFontSetting.height, -13);
    EXPECT_EQ(fonts.listFontSetting.weight, 0);
    EXPECT_EQ(fonts.listFontSetting.charSet, 1);
    EXPECT_EQ(fonts.listFontSetting.faceName, "System");
    // The copy of what the profile holds must match the loaded font, defaults included.
    EXPECT_EQ(fonts.listFontInRegistry, fonts.listFontSetting);
}

TEST(FontProfile, StoredFontReadsWithLowBytesAndACutFaceName) {
    test::MemoryProfile profile;
    profile.entries = {{"PrintFont/Height", "-81"},
                       {"PrintFont/Weight", "700"},
                       {"PrintFont/Italic", "257"},
                       {"PrintFont/Underline", "0"},
                       {"PrintFont/PitchAndFamily", "49"},
                       {"PrintFont/CharSet", "0"},
                       {"PrintFont/FaceName", std::string(40, 'F')}};
    FontSettings fonts;
    fonts.LoadFontSettings(profile);
    EXPECT_EQ(fonts.printFontSetting.height, -81);
    EXPECT_EQ(fonts.printFontSetting.weight, 700);
    EXPECT_EQ(fonts.printFontSetting.italic, 1);
    EXPECT_EQ(fonts.printFontSetting.pitchAndFamily, 49);
    EXPECT_EQ(fonts.printFontSetting.charSet, 0);
    EXPECT_EQ(fonts.printFontSetting.faceName, std::string(31, 'F'));
}

TEST(FontProfile, OnlyChangedEntriesAreWritten) {
    test::MemoryProfile profile;
    profile.entries = {
        {"Font/Height", "-13"}, {"Font/FaceName", "DejaVu Sans Mono"}, {"Font/Weight", "400"}};
    FontSettings fonts;
    fonts.LoadFontSettings(profile);
    fonts.listFontSetting.faceName = "Liberation Mono";  // same height, another face
    fonts.SaveFontSettings(profile);
    EXPECT_EQ(profile.written, (std::vector<std::string>{"Font/FaceName"}));
    // Cleared so that the second save is judged on its own writes.
    profile.written.clear();
    fonts.SaveFontSettings(profile);  // nothing changed since
    EXPECT_TRUE(profile.written.empty());
}

// Height zero means no font of its own, so a save leaves the other entries alone even when the
// face name differs, and a later load ignores them.
TEST(FontProfile, MirrorFontWritesOnlyHeightZero) {
    test::MemoryProfile profile;
    profile.entries = {{"PrintFont/Height", "-81"}, {"PrintFont/FaceName", "Courier"}};
    FontSettings fonts;
    fonts.LoadFontSettings(profile);
    fonts.printFontSetting.height = 0;  // "Mirror Font"
    fonts.printFontSetting.faceName = "anything";
    fonts.SaveFontSettings(profile);
    EXPECT_EQ(profile.written, (std::vector<std::string>{"PrintFont/Height"}));
    EXPECT_EQ(profile.entries["PrintFont/Height"], "0");
    EXPECT_EQ(profile.entries["PrintFont/FaceName"], "Courier");  // stays, unread next time
    FontSettings next;
    next.LoadFontSettings(profile);
    EXPECT_EQ(next.printFontSetting.height, 0);
    EXPECT_EQ(next.printFontSetting.faceName, "");
}

}  // namespace
}  // namespace korvane
