/*
 * Moves the list and printer fonts between the profile and memory. Loading fills a setting and
 * then copies it as the picture of what the profile holds; saving compares the two entry by entry
 * and writes the differences. Loading has to come first, because those copies decide what a save
 * leaves out.
 */
#include "FontSettings.h"

#include "Profile.h"

namespace korvane {

void FontSettings::ReadFontSetting(const Profile& profile, const std::string& section,
                                   FontDescription& font) {
    font.height = profile.ReadInt(section, "Height", 0);
    // Height 0 stands for no font, so the remaining entries are not read and `font` keeps the
    // values it came with.
    if (font.height == 0) {
        return;
    }
    font.weight = profile.ReadInt(section, "Weight", 0);
    font.italic = static_cast<std::uint8_t>(profile.ReadInt(section, "Italic", 0));
    font.underline = static_cast<std::uint8_t>(profile.ReadInt(section, "Underline", 0));
    font.pitchAndFamily = static_cast<std::uint8_t>(profile.ReadInt(section, "PitchAndFamily", 0));
    font.charSet = static_cast<std::uint8_t>(profile.ReadInt(section, "CharSet", 1));
    font.faceName = profile.ReadString(section, "FaceName", "System")
                        .substr(0, FontDescription::kFaceNameLimit);
}

void FontSettings::WriteFontSetting(Profile& profile, const std::string& section,
                                    const FontDescription& current, FontDescription& inRegistry) {
    if (current.height != inRegistry.height) {
        profile.WriteInt(section, "Height", current.height);
    }
    // Without a font the height alone is written; the other entries stay in the profile as they
    // were.
    if (current.height != 0) {
        auto write = [&](const char* entry, int now, int before) {
            if (now != before) {
                profile.WriteInt(section, entry, now);
            }
        };
        write("Weight", current.weight, inRegistry.weight);
        write("Italic", current.italic, inRegistry.italic);
        write("Underline", current.underline, inRegistry.underline);
        write("PitchAndFamily", current.pitchAndFamily, inRegistry.pitchAndFamily);
        write("CharSet", current.charSet, inRegistry.charSet);
        if (current.faceName != inRegistry.faceName) {
            profile.WriteString(section, "FaceName", current.faceName);
        }
    }
    // The copy now matches the setting, so a second save without changes writes nothing.
    inRegistry = current;
}

void FontSettings::LoadFontSettings(const Profile& profile) {
    ReadFontSetting(profile, "Font", listFontSetting);
    listFontInRegistry = listFontSetting;
    ReadFontSetting(profile, "PrintFont", printFontSetting);
    printFontInRegistry = printFontSetting;
}

void FontSettings::SaveFontSettings(Profile& profile) {
    WriteFontSetting(profile, "Font", listFontSetting, listFontInRegistry);
    WriteFontSetting(profile, "PrintFont", printFontSetting, printFontInRegistry);
}

}  // namespace korvane
