#pragma once

#include <string>

namespace korvane {

// The user's profile: integer and text entries by section. QSettingsProfile keeps them in the
// user's configuration; tests use a map.
class Profile {
  public:
    virtual ~Profile() = default;
    [[nodiscard]] virtual int ReadInt(const std::string& section, const std::string& entry,
                                      int fallback) const = 0;
    virtual void WriteInt(const std::string& section, const std::string& entry, int value) = 0;
    [[nodiscard]] virtual std::string ReadString(const std::string& section,
                                                 const std::string& entry,
                                                 const std::string& fallback) const = 0;
    virtual void WriteString(const std::string& section, const std::string& entry,
                             const std::string& value) = 0;
    // Removes the entry, so that nothing empty is left behind.
    virtual void RemoveEntry(const std::string& section, const std::string& entry) = 0;
};

}  // namespace korvane
