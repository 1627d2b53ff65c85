/*
 * Keeps settings by section and entry in one QSettings object that lives as long as the profile.
 */
#pragma once

#include <QSettings>

#include "Profile.h"

namespace korvane {

// The profile in QSettings: organisation from the version module's company name, application
// "Korvane".
class QSettingsProfile final : public Profile {
  public:
    QSettingsProfile();
    [[nodiscard]] int ReadInt(const std::string& section, const std::string& entry,
                              int fallback) const override;
    void WriteInt(const std::string& section, const std::string& entry, int value) override;
    [[nodiscard]] std::string ReadString(const std::string& section, const std::string& entry,
                                         const std::string& fallback) const override;
    void RemoveEntry(const std::string& section, const std::string& entry) override;
    void WriteString(const std::string& section, const std::string& entry,
                     const std::string& value) override;
    // The same object the methods above work on: a change made through it shows in the next
    // ReadInt or ReadString. The reference must not outlive the profile.
    [[nodiscard]] QSettings& Settings() { return settings_; }

  private:
    mutable QSettings settings_;
};

}  // namespace korvane
