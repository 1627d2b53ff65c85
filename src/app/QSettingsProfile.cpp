/*
 * Maps the section and entry pairs of the Profile interface onto QSettings keys. Reading, writing
 * and removing all build the key with Key(), so a value is found again under the name it was
 * stored with.
 */
#include "QSettingsProfile.h"

#include "KorvaneVersion.h"

namespace korvane {

namespace {
// Section "Port" with entry "Speed" gives "Port/Speed"; QSettings takes the slash as its group
// separator, so a section becomes a group.
QString Key(const std::string& section, const std::string& entry) {
    return QString::fromStdString(section + "/" + entry);
}
}  // namespace

QSettingsProfile::QSettingsProfile()
    : settings_(version::kCompanyName, version::kApplicationName) {}

int QSettingsProfile::ReadInt(const std::string& section, const std::string& entry,
                              int fallback) const {
    bool ok = false;
    // A stored value that is not a number, such as "abc", clears ok, and the caller gets the
    // fallback instead of toInt's 0.
    const int value = settings_.value(Key(section, entry), fallback).toInt(&ok);
    return ok ? value : fallback;
}

void QSettingsProfile::WriteInt(const std::string& section, const std::string& entry, int value) {
    settings_.setValue(Key(section, entry), value);
}

std::string QSettingsProfile::ReadString(const std::string& section, const std::string& entry,
                                         const std::string& fallback) const {
    return settings_.value(Key(section, entry), QString::fromStdString(fallback))
        .toString()
        .toStdString();
}

void QSettingsProfile::WriteString(const std::string& section, const std::string& entry,
                                   const std::string& value) {
    settings_.setValue(Key(section, entry), QString::fromStdString(value));
}

void QSettingsProfile::RemoveEntry(const std::string& section, const std::string& entry) {
    settings_.remove(Key(section, entry));
}

}  // namespace korvane
