#pragma once

#include <string>

#include "FontDescription.h"

namespace korvane {

class Profile;

// The list font and the printer font of the whole program, with what the profile holds of each
// (sections "Font" and "PrintFont"). Loaded once at start-up, saved once at exit; only entries
// that changed are written.
class FontSettings {
  public:
    FontDescription listFontSetting;
    FontDescription listFontInRegistry;
    FontDescription printFontSetting;  // in printer dots; height 0: no printer font
    FontDescription printFontInRegistry;

    void LoadFontSettings(const Profile& profile);
    void SaveFontSettings(Profile& profile);

    static void ReadFontSetting(const Profile& profile, const std::string& section,
                                FontDescription& font);
    static void WriteFontSetting(Profile& profile, const std::string& section,
                                 const FontDescription& current, FontDescription& inRegistry);
};

}  // namespace korvane
